// The text-to-number rules of the front ends' fields and of names stored in OPT files: the C
// library's atoi and atof, in the C locale, the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kesh {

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
