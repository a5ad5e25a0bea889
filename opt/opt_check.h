// Telling a file that is not an OPT model from a damaged one, and from a sound one that
// holds no faces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/model.h"
#include "model/result.h"

namespace kesh {

// Bytes of the file header up to and including the node table's offset.
inline constexpr size_t kOptHeaderBytes = 22;

// Why `bytes`, once loaded into `model` by LoadOptBytes with result `loaded`, are not an OPT
// model; None when they are one, damaged or not. A file that yields a vertex, face, texture
// coordinate or texture is always taken as an OPT. So is one that yields none of them but
// was read whole, without damage, and holds at least one node that is not an empty slot: a
// sound header and node table whose meshes hold nothing (random bytes almost never pass
// this, since their first table entry or node header would lie outside the file).
NotOptReason WhyNotOpt(std::span<const uint8_t> bytes, const OptModel& model,
                       const StageResult& loaded);

// True when no mesh of `model` holds a face.
bool HoldsNoFaces(const OptModel& model);

}  // namespace kesh
