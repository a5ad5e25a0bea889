// The 3DO writer: the text of a converted model, and the stage that writes it to a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.h"
#include "writer3do/text_sink.h"

namespace kesh {

// Writes the 3DO text file at `outputPath` with at most `maxGeo` geometry sets (any value
// from the number of sets upwards, and any negative value, writes every set); material i is
// named `materialPrefix`_%.5d.mat (MaterialName). Writes no file, and fails with NoGeometry,
// when the first geometry set holds no mesh. The file appears whole or not at all: an
// earlier file at the path survives any failure. Returns the path, the bytes written and
// the result.
WrittenFile Write3DO(const OptModel& model, const std::string& outputPath,
                     std::string_view materialPrefix, int32_t maxGeo);

// Writes the whole 3DO text of `model` to `sink`: header, materials, geometry sets 0 .. G-1
// and the hierarchy of set 0. `baseName` is the output base name (the banner). The first
// geometry set must hold a mesh.
void Render3DO(const OptModel& model, std::string_view baseName, std::string_view materialPrefix,
               int32_t maxGeo, TextSink& sink);

// The 3DO text as Write3DO would write it at `outputPath`; empty when the first geometry set
// holds no mesh (Write3DO writes no file then). Without `materialPrefix`, the material names
// are those the output path's base name gives.
std::string Format3DO(const OptModel& model, std::string_view outputPath,
                      std::string_view materialPrefix, int32_t maxGeo);
std::string Format3DO(const OptModel& model, std::string_view outputPath, int32_t maxGeo);

}  // namespace kesh
