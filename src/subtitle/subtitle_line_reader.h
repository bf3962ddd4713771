#pragma once
// Reading a subtitle file into its non-empty lines, as every reader does:
// pieces of at most 128 characters assembled into lines, line ends removed,
// at most 20000 lines ended by a line feed.

#include <cstdint>
#include <cstdio>
#include <vector>

// Files with more lines ended by a line feed than this are rejected.
constexpr int32_t kMaxSubtitleLines = 20000;

// What happens to the line ends of a last line that the end of the file
// cuts off before its line feed.
enum class LastLineEnd { kKept, kTrimmed };

// Whether a byte-order mark where the text starts is skipped: the three
// bytes of the UTF-8 mark in 8-bit text, the unit U+FEFF in UTF-16 text.
enum class LeadingMark { kKept, kSkipped };

// Opens `path` into `file` (the reader's member, null again on return),
// skips `textOffset` bytes, and appends the non-empty lines to `lines`.
// False when the file cannot be opened, is empty, or has too many lines.
template <typename Text>
bool ReadSubtitleLines(FILE*& file, const char* path, long textOffset, LastLineEnd lastLineEnd,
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
