// The OPT reader: an OPT file into a freshly created model (its node tree, one mesh per
// top-level node, its textures with palettes and pixels). opt_reader.h says which bounds keep
// a damaged or hostile file from costing more than its size.
#pragma once

#include <cstdint>
#include <span>

#include "model/model.h"
#include "model/result.h"

namespace kesh {

// Reads the OPT file at `path` into `model`, freshly created with its textureGroup, lodCount
// and paletteOffset set. Fails only when the file cannot be opened (or is not a regular
// file); the model is then unchanged. A damaged or truncated file loads what it holds, and
// the result says so. Safe for hostile input.
StageResult LoadOpt(OptModel& model, const char* path);

// As LoadOpt, from the bytes of a whole OPT file in memory. Never fails to open.
StageResult LoadOptBytes(OptModel& model, std::span<const uint8_t> bytes);

}  // namespace kesh
