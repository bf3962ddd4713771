/*
 * Cuts script lines into fields and reads numbers from them, with one template body behind both
 * the 8-bit and the UTF-16 overloads. A numeric read takes a field off the caller's line, picks
 * the base from its prefix and hands the rest to the digit scanner. The line itself is the only
 * state between calls, so fields must be read in the order in which they stand.
 */
#include "subtitle/ass/ass_fields.h"

namespace {

template <typename Text>
Text TakeNextField(Text& line, typename Text::CharType delimiter) {
    line.TrimLeft();
    if (line.IsEmpty()) return Text();
    const int32_t at = line.FindChar(delimiter, 0);
    if (at < 0) return line;
    Text field = line.Left(at);
    line = line.Mid(at + 1, -1);
    return field;
}

template <typename CharT>
bool IsSpace(CharT c) {
    return c == CharT(' ') || (c >= CharT('\t') && c <= CharT('\r'));
}

// The value of a digit in base 16 (or 10), or -1.
template <typename CharT>
int DigitValue(CharT c, bool hex) {
    if (c >= CharT('0') && c <= CharT('9')) return static_cast<int>(c - CharT('0'));
    if (!hex) return -1;
    if (c >= CharT('a') && c <= CharT('f')) return static_cast<int>(c - CharT('a')) + 10;
    if (c >= CharT('A') && c <= CharT('F')) return static_cast<int>(c - CharT('A')) + 10;
    return -1;
}

template <typename CharT>
bool ScanNumber(const CharT* text, bool hex, int32_t& value) {
    while (IsSpace(*text)) ++text;
    bool negative = false;
    // Either sign is stepped over, but only a minus sets the flag.
    if (*text == CharT('-') || *text == CharT('+')) negative = *text++ == CharT('-');
    bool anyDigit = false;
    if (hex && text[0] == CharT('0') && (text[1] == CharT('x') || text[1] == CharT('X'))) {
        // "0x" followed by no hex digit still reads the 0.
        anyDigit = true;
        text += 2;
    }
    const uint32_t base = hex ? 16u : 10u;
    uint32_t magnitude = 0;
    for (int digit; (digit = DigitValue(*text, hex)) >= 0; ++text) {
        magnitude = magnitude * base + static_cast<uint32_t>(digit);
        anyDigit = true;
    }
    if (!anyDigit) return false;
    // Negating in unsigned arithmetic keeps this defined for every magnitude: 1 becomes
    // 0xFFFFFFFF, which the cast below reads as -1.
    if (negative) magnitude = 0u - magnitude;
    value = static_cast<int32_t>(magnitude);
    return true;
}

template <typename Text>
int32_t ReadNumberField(Text& line, typename Text::CharType delimiter) {
    using CharT = typename Text::CharType;
    Text field = TakeNextField(line, delimiter);
    // Lets the test below accept &H as well as &h; the digits lose nothing, and &H1F still reads
    // as 1 * 16 + 15 = 31.
    field.ToLower();
    const bool hex = field.CharAt(0) == '&' && field.CharAt(1) == 'h';
    int32_t value = -1;
    const CharT* digits = field.CStr() + (hex ? 2 : 0);
    // A field that really holds -1 gives the same result as one without digits, so callers cannot
    // tell the two apart.
    return ScanNumber(digits, hex, value) ? value : -1;
}

}  // namespace

xcString NextField(xcString& line, char delimiter) { return TakeNextField(line, delimiter); }
xcWString NextField(xcWString& line, char16_t delimiter) { return TakeNextField(line, delimiter); }

int32_t ReadIntField(xcString& line, char delimiter) { return ReadNumberField(line, delimiter); }
int32_t ReadIntField(xcWString& line, char16_t delimiter) {
    return ReadNumberField(line, delimiter);
}

bool ScanInt(const char* text, bool hex, int32_t& value) { return ScanNumber(text, hex, value); }
bool ScanInt(const char16_t* text, bool hex, int32_t& value) {
    return ScanNumber(text, hex, value);
}
