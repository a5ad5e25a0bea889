// Fitting a converted model to the limits of the target engine's model loader: meshes split
// into parts that the loader takes, packed into the hierarchy nodes it has room for, and
// simplified when the geometry cannot fit at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

namespace kesh {

// What fitting changed, counted, so that a front end can sum it up in one line.
struct FitTally {
    int64_t meshesSplit = 0;          // meshes split into parts
    int64_t splitInto = 0;            // the parts those meshes became
    int64_t packedFrom = 0;           // meshes before packing; 0 when none were packed
    int64_t packedInto = 0;           // the meshes they were packed into
    int64_t setsSimplified = 0;       // geometry sets simplified
    int64_t setsLeftOut = 0;          // geometry sets beyond the fourth, not written
    int64_t texturesResampled = 0;    // textures whose sides were not powers of two
    int64_t strayFaces = 0;           // faces naming a texture the model does not hold
    bool untexturedMinusOne = false;  // untextured faces name material -1
};

struct FitReport {
    std::vector<std::string> changes;  // one line per change, in the order they were made
    FitTally tally;
};

// Changes the model after the geometry pass so that the 3DO written with `maxGeo` fits the
// engine: at most 4 geometry sets, 63 meshes per set, 512 vertices, 768 texture vertices and
// 512 faces per mesh, face materials within the materials list, MAT images whose sides are
// powers of two. Every set keeps one mesh per hierarchy node, and each mesh's vertices are
// placed relative to its node (the centre of the first set's mesh). Reports one line per
// change, with numbers ("mesh 12 split into 3 parts"), and the changes counted. The file
// name is not the model's to change: CheckNameLength warns about it. Safe for any model the
// geometry pass built; time and memory grow with the model's size.
FitReport FitToEngine(OptModel& model, int32_t maxGeo);

}  // namespace kesh
