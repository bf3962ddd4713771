#pragma once
// Reading code points out of UTF-16 text.

#include <cstddef>
#include <string>
#include <string_view>

// The code point at text[index], moving index past it; a lone surrogate
// reads as U+FFFD. index must be inside the text.
char32_t NextCodePoint(std::u16string_view text, size_t& index);

std::string Utf16ToUtf8(std::u16string_view text);
