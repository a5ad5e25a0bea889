// The settings of one conversion run, and the text conversions that turn the front ends'
// fields into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model.h"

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

// The text as the C library's atoi reads it in the C locale: leading white space, an
// optional sign, decimal digits; 0 when there are none. Out-of-range values wrap as
// glibc's (int)strtol does, with its 64-bit long, on every system. Independent of the
// process locale. `used`, when given, receives the number of characters read (0 when the
// text does not start with a number), as strtol's end pointer would tell.
int32_t TextToInt(std::string_view text, size_t* used = nullptr);

// The text as glibc's atof reads it in the C locale (decimal, hexadecimal, inf and nan
// forms; 0 when it is not a number; beyond a double's range infinity or zero), on every
// system and independent of the process locale. `used` as for TextToInt.
double TextToDouble(std::string_view text, size_t* used = nullptr);

// Whether all of `text` reads as one number (a whole number with `integer`) by the rules
// above, with nothing but blanks before and after it: "2.5" and " -1 " do, "abc", "1,5"
// and "2x" do not.
bool IsWholeNumberText(std::string_view text, bool integer);

// Scale as the run holds it: the atof value rounded to a 32-bit float.
inline float ScaleFromText(std::string_view text) {
    return static_cast<float>(TextToDouble(text));
}

}  // namespace kesh
