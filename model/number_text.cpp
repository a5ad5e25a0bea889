#include "model/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kesh {

namespace {

// White space as isspace sees it in the C locale.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Skips white space and a sign; true when the sign was '-'.
bool SkipSpaceAndSign(std::string_view text, size_t& at) {
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) return text[at++] == '-';
    return false;
}

// The power of the base (10, or 2 for hexadecimal) of a number's leading digit, roughly:
// enough to tell a value too large for a double from one too small, which is all a number
// out of range needs. `digits` is the mantissa (digits and at most one point), `exponent`
// the text after 'e' or 'p', if any.
int64_t Magnitude(std::string_view digits, std::string_view exponent, int digitBits) {
    int64_t place = 0;
    bool seen = false, point = false;
    for (const char c : digits) {
        if (c == '.') {
            point = true;
        } else if (c != '0' && !seen) {
            seen = true;
            if (point) --place;
        } else if (!seen && point) {
            --place;
        } else if (seen && !point) {
            ++place;
        }
    }
    int64_t power = 0;
    size_t at = 0;
    const bool negative = SkipSpaceAndSign(exponent, at);
    for (; at < exponent.size() && IsDigit(exponent[at]); ++at)
        power = std::min<int64_t>(power * 10 + (exponent[at] - '0'), int64_t{1} << 40);
    return place * digitBits + (negative ? -power : power);
}

// The length of the mantissa at the start of `text` in the given digits: digits with at
// most one point, at least one digit; 0 when there is none.
template <typename DigitTest>
size_t MantissaLength(std::string_view text, DigitTest isDigit) {
    size_t at = 0, digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        ++digits;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at)
            ++digits;
    }
    return digits == 0 ? 0 : at;
}

// The length of an exponent at the start of `text` ("e-12", "p+3"), 0 when it has no digit.
size_t ExponentLength(std::string_view text, char lower) {
    if (text.empty() || (text[0] != lower && text[0] != lower - 'a' + 'A')) return 0;
    size_t at = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t digits = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at == digits ? 0 : at;
}

// The exponent's sign and digits in text[mantissa, length), without its letter.
std::string_view ExponentDigits(std::string_view text, size_t mantissa, size_t length) {
    return length > mantissa ? text.substr(mantissa + 1, length - mantissa - 1) : "";
}

// An unsigned number without sign or white space, as strtod reads it; `used` is 0 when the
// text does not start with one.
double ParseUnsigned(std::string_view text, size_t& used) {
    used = 0;
    double value = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                     MantissaLength(text.substr(2), IsHexDigit) > 0;
    if (hex) {
        const std::string_view body = text.substr(2);
        const size_t mantissa = MantissaLength(body, IsHexDigit);
        const size_t length = mantissa + ExponentLength(body.substr(mantissa), 'p');
        const auto [end, error] =
            std::from_chars(body.data(), body.data() + length, value, std::chars_format::hex);
        used = 2 + static_cast<size_t>(end - body.data());
        if (error == std::errc::result_out_of_range) {
            const int64_t power =
                Magnitude(body.substr(0, mantissa), ExponentDigits(body, mantissa, length), 4);
            value = power > 0 ? HUGE_VAL : 0.0;
        }
        return value;
    }
    const size_t mantissa = MantissaLength(text, IsDigit);
    if (mantissa == 0) {
        // inf, infinity, nan and nan(chars), which from_chars reads as strtod does; it
        // would also take a second sign, which strtod refuses.
        if (text.empty() || ((text[0] | 0x20) != 'i' && (text[0] | 0x20) != 'n')) return 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc()) used = static_cast<size_t>(end - text.data());
        return error == std::errc() ? value : 0.0;
    }
    const size_t length = mantissa + ExponentLength(text.substr(mantissa), 'e');
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    used = static_cast<size_t>(end - text.data());
    if (error == std::errc::result_out_of_range) {
        const int64_t power =
            Magnitude(text.substr(0, mantissa), ExponentDigits(text, mantissa, length), 1);
        value = power > 0 ? HUGE_VAL : 0.0;
    }
    return value;
}

}  // namespace

int32_t TextToInt(std::string_view text, size_t* used) {
    size_t at = 0;
    const bool negative = SkipSpaceAndSign(text, at);
    const size_t digits = at;
    // strtol's 64-bit long: the magnitude saturates at its limit, then the value wraps to
    // 32 bits as the cast of its result does.
    constexpr uint64_t kLimitPositive = std::numeric_limits<int64_t>::max();
    const uint64_t limit = negative ? kLimitPositive + 1 : kLimitPositive;
    uint64_t magnitude = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        const auto digit = static_cast<uint64_t>(text[at] - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (used != nullptr) *used = at == digits ? 0 : at;
    const uint64_t bits = negative ? 0 - magnitude : magnitude;
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

double TextToDouble(std::string_view text, size_t* used) {
    size_t at = 0;
    const bool negative = SkipSpaceAndSign(text, at);
    size_t length = 0;
    const double value = ParseUnsigned(text.substr(at), length);
    if (used != nullptr) *used = length == 0 ? 0 : at + length;
    if (length == 0) return 0.0;
    return negative ? -value : value;
}

bool IsWholeNumberText(std::string_view text, bool integer) {
    size_t used = 0;
    if (integer) {
        TextToInt(text, &used);
    } else {
        TextToDouble(text, &used);
    }
    if (used == 0) return false;
    while (used < text.size() && (text[used] == ' ' || (text[used] >= '\t' && text[used] <= '\r')))
        ++used;
    return used == text.size();
}

}  // namespace kesh
