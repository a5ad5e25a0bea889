// The settings of one conversion run, as the front ends fill them from their fields and
// options (model/number_text.h turns the fields' texts into numbers).
#pragma once

#include <cstdint>
#include <string>

#include "model/model.h"

namespace kesh {

inline constexpr const char* kDefaultScaleText = "0.00243902";
inline constexpr const char* kDefaultMaxGeoText = "1";
inline constexpr const char* kDefaultColourMapFile = "uicolorm.cmp";

struct RunSettings {
    bool allowTextures = false;                         // load the colour map, write MAT files
    std::string colourMapFile = kDefaultColourMapFile;  // used only with allowTextures
    int32_t textureGroup = 0;                           // 0 red, 1 gold, 2 blue, 3 green
    int32_t maxGeo = 1;
    float scale = 0.00243902f;
    int32_t paletteOffset = kXwaPaletteOffset;  // kPlainPaletteOffset when not XW-Alliance
    std::string outputDir;  // the folder of the 3DO files; empty: beside each input
    std::string matDir;     // the folder of the MAT files; empty: the current directory
    // A file whose MAT names an earlier file of the batch already uses gets a prefix of its
    // own instead of a warning.
    bool uniqueMatNames = false;
    bool fitEngine = false;  // fit every model to the target engine's limits
    bool dither = false;     // MAT images by error diffusion rather than per palette entry
    int jobs = 1;            // files converted at once; 1: one after the other on one thread
};

}  // namespace kesh
