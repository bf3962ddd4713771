#pragma once
// The value atoi (and _wtoi / wcstol in base 10) gives a piece of text:
// leading white space skipped, an optional sign, decimal digits up to the
// first other character, 0 when there are none. Digits beyond the 32-bit
// range wrap modulo 2^32 instead of overflowing, so any input has a defined
// value; inside the range the result is atoi's.

#include <cstdint>

template <typename CharT>
int32_t DecimalValue(const CharT* text) {
    const auto isSpace = [](CharT c) {
        return c == CharT(' ') || (c >= CharT('\t') && c <= CharT('\r'));
    };
    while (isSpace(*text)) ++text;
    bool negative = false;
    if (*text == CharT('-') || *text == CharT('+')) negative = *text++ == CharT('-');
    uint32_t value = 0;
    for (; *text >= CharT('0') && *text <= CharT('9'); ++text) {
        value = value * 10u + static_cast<uint32_t>(*text - CharT('0'));
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}
