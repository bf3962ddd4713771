#pragma once
// Cutting a subtitle file's bytes into their non-empty lines, as every
// reader does: line ends removed, NUL units left out, at most 20000 lines
// ended by a line feed.

#include <cstdint>
#include <string>
#include <vector>

// Files with more lines ended by a line feed than this are rejected.
constexpr int32_t kMaxSubtitleLines = 20000;

// What happens to the line ends of a last line that the end of the file
// cuts off before its line feed.
enum class LastLineEnd { kKept, kTrimmed };

// Whether a byte-order mark where the text starts is skipped: the three
// bytes of the UTF-8 mark in 8-bit text, the unit U+FEFF in UTF-16 text.
enum class LeadingMark { kKept, kSkipped };

// Appends the non-empty lines of the file's `bytes`, from `textOffset` on,
// to `lines`: 8-bit characters, or UTF-16LE units (an odd last byte is left
// out). A NUL unit is left out of its line like any other unit that draws
// nothing, so that the text after it is kept. False when the file is empty
// or has too many lines.
template <typename Text>
bool ReadSubtitleLines(const std::string& bytes, size_t textOffset, LastLineEnd lastLineEnd,
                       LeadingMark leadingMark, std::vector<Text>& lines);

// Text of 8-bit or UTF-16 characters from an ASCII literal.
template <typename Text>
Text AsciiText(const char* text) {
    Text out;
    typename Text::CharType unit[2] = {};
    for (; *text; ++text) {
        unit[0] = static_cast<typename Text::CharType>(*text);
        out.Append(unit);
    }
    return out;
}
