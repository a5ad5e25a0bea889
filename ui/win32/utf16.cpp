/*
 * Converts between UTF-8 and UTF-16 by hand, one code point at a time: Widen decodes UTF-8 and
 * PutUtf16 encodes, Narrow pairs surrogates and PutUtf8 encodes. Bad input never stops a
 * conversion; each bad unit becomes U+FFFD.
 */
#include "ui/win32/utf16.h"

#include <cstdint>

namespace kesh {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void PutUtf16(std::wstring& out, char32_t c) {
    // Beyond U+FFFF a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(c));
    }
}

void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 gives 0xC3 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
    std::wstring out;
    // No code point takes more UTF-16 units than its UTF-8 bytes, and a bad byte gives one unit,
    // so this reservation is never outgrown.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;  // the smallest value a sequence of this length may encode
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, least = 0x10000;
        }
        // A stray continuation byte or a lead of 0xF8 and above leaves length 0; a sequence cut
        // off by the end of the text is also invalid.
        bool valid = length != 0 && utf8.size() - i >= length;
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if (valid && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (!valid) {
            PutUtf16(out, kReplacement);
            // Only one byte is skipped, so each byte of a broken sequence is judged again: C0 80,
            // an overlong NUL, gives two U+FFFD.
            ++i;
            continue;
        }
        PutUtf16(out, c);
        i += length;
    }
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const auto unit = static_cast<char32_t>(static_cast<uint16_t>(utf16[i]));
        // A high surrogate joins the next unit only when that is a low one: D83D DE00 gives
        // U+1F600, four bytes in UTF-8.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
            const auto low = static_cast<char32_t>(static_cast<uint16_t>(utf16[i + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Any lone surrogate, high or low, becomes EF BF BD.
        PutUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return out;
}

}  // namespace kesh
