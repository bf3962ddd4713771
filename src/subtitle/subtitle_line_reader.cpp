/*
 * Turns a file's raw bytes into line objects in one forward pass. `Units` hands out characters
 * from the text offset on, `ReadLine` gathers them up to a line feed, and `ReadSubtitleLines`
 * appends the non-empty results and counts line feeds against the limit. A byte-order mark is
 * skipped at most once, before the first line is read. The string type picks both the unit size
 * and the mark.
 */
#include "subtitle/subtitle_line_reader.h"

#include "subtitle/xc_string.h"
#include "subtitle/xc_wstring.h"

namespace {

// The file's characters from a position on: bytes, or UTF-16LE units.
template <typename CharT>
class Units {
  public:
    // An offset past the end gives an empty range, which also keeps the subtraction from wrapping.
    // With 7 bytes and offset 2, two-byte units end at 2 + 5 / 2 * 2 = 6.
    Units(const std::string& bytes, size_t from)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())),
          at_(from),
          end_(from >= bytes.size()
                   ? from
                   : from + (bytes.size() - from) / sizeof(CharT) * sizeof(CharT)) {}

    bool AtEnd() const { return at_ >= end_; }
    CharT Next() {
        CharT unit = data_[at_];
        // Low byte first, whatever the host's byte order. Callers test `AtEnd` before, as nothing
        // here does.
        if constexpr (sizeof(CharT) == 2) unit = static_cast<CharT>(unit | data_[at_ + 1] << 8);
        at_ += sizeof(CharT);
        return unit;
    }
    // Moves past `mark` when the characters from here begin with it.
    void Skip(const std::basic_string<CharT>& mark) {
        const size_t at = at_;
        for (const CharT unit : mark) {
            if (AtEnd() || Next() != unit) {
                // A partial match gives back the characters it consumed.
                at_ = at;
                return;
            }
        }
    }

  private:
    const unsigned char* data_;
    size_t at_;
    size_t end_;
};

const std::basic_string<char>& MarkOf(const xcString&) {
    static const std::basic_string<char> mark = "\xEF\xBB\xBF";
    return mark;
}

const std::basic_string<char16_t>& MarkOf(const xcWString&) {
    static const std::basic_string<char16_t> mark(1, u'\xFEFF');
    return mark;
}

// Removes every carriage return and line feed at the end of `line`.
template <typename CharT>
void TrimLineEnd(std::basic_string<CharT>& line) {
    while (!line.empty() && (line.back() == CharT('\n') || line.back() == CharT('\r')))
        line.pop_back();
}

// Fills `line` with the next line; false when the reading ends, which may
// still deliver a last line without a line feed.
template <typename CharT>
bool ReadLine(Units<CharT>& units, std::basic_string<CharT>& line, LastLineEnd lastLineEnd) {
    while (!units.AtEnd()) {
        const CharT unit = units.Next();
        if (unit == CharT('\0')) continue;
        line.push_back(unit);
        if (unit == CharT('\n')) {
            TrimLineEnd(line);
            return true;
        }
    }
    // Just carriage returns can be left to trim here, since a line feed would have returned above.
    if (lastLineEnd == LastLineEnd::kTrimmed) TrimLineEnd(line);
    return false;
}

}  // namespace

template <typename Text>
bool ReadSubtitleLines(const std::string& bytes, size_t textOffset, LastLineEnd lastLineEnd,
                       LeadingMark leadingMark, std::vector<Text>& lines) {
    using CharT = typename Text::CharType;
    if (bytes.empty()) return false;
    Units<CharT> units(bytes, textOffset);
    if (leadingMark == LeadingMark::kSkipped) units.Skip(MarkOf(Text()));
    std::basic_string<CharT> line;
    for (int32_t count = 1;; ++count) {
        line.clear();
        const bool more = ReadLine(units, line, lastLineEnd);
        // `ReadLine` drops zero units, so the C string carries the whole line.
        if (!line.empty()) lines.emplace_back(line.c_str());
        // Tested before the limit: 20000 ended lines plus an unended one pass, the 20001st line
        // feed fails. Empty lines count too.
        if (!more) return true;
        if (count > kMaxSubtitleLines) return false;
    }
}

template bool ReadSubtitleLines(const std::string&, size_t, LastLineEnd, LeadingMark,
                                std::vector<xcString>&);
template bool ReadSubtitleLines(const std::string&, size_t, LastLineEnd, LeadingMark,
                                std::vector<xcWString>&);
