/*
 * Reads UTF-16 a code point at a time and re-encodes it as UTF-8, the encoder's loop advancing
 * only through the index NextCodePoint moves.
 */
#include "platform/utf16_text.h"

namespace {

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

char32_t NextCodePoint(std::u16string_view text, size_t& index) {
    const char32_t c = text[index++];
    // The bounds test comes before the second read; a unit that does not complete the pair stays
    // unconsumed for the next call.
    if (IsHighSurrogate(c) && index < text.size() && IsLowSurrogate(text[index])) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((c - 0xD800) << 10) + (text[index++] - 0xDC00);
    }
    return IsHighSurrogate(c) || IsLowSurrogate(c) ? 0xFFFD : c;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string utf8;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Surrogates never get here, having become U+FFFD, which is written as EF BF BD.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
