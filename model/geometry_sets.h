// How many of a model's geometry sets (its levels of detail) a 3DO file holds: the rule the
// writer, the fitting and the engine-limit checks share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesh {

// The number of geometry sets written for `maxGeo` when the model has `setCount`: maxGeo
// read as unsigned when that is below setCount, else every set (so a negative maxGeo writes
// them all and 0 writes none).
inline int32_t GeometrySetsToWrite(int32_t maxGeo, size_t setCount) {
    return static_cast<uint32_t>(maxGeo) < setCount ? maxGeo : static_cast<int32_t>(setCount);
}

}  // namespace kesh
