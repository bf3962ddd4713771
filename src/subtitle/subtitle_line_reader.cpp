#include "subtitle/subtitle_line_reader.h"

#include "platform/wide_stdio.h"
#include "subtitle/open_subtitle_file.h"
#include "subtitle/xc_string.h"
#include "subtitle/xc_wstring.h"

namespace {

constexpr int kPieceCapacity = 129;  // one read delivers at most 128 characters

char* ReadPiece(char* buffer, FILE* file) { return std::fgets(buffer, kPieceCapacity, file); }
char16_t* ReadPiece(char16_t* buffer, FILE* file) { return fgetws16(buffer, kPieceCapacity, file); }

template <typename CharT>
size_t PieceLength(const CharT* piece) {
    size_t n = 0;
    while (piece[n]) ++n;
    return n;
}

// Removes every carriage return and line feed at the end of `line`.
template <typename Text>
void TrimLineEnd(Text& line) {
    int32_t keep = line.Length();
    while (keep > 0 && (line.CharAt(keep - 1) == '\n' || line.CharAt(keep - 1) == '\r')) --keep;
    if (keep != line.Length()) line = line.Left(keep);
}

// Fills the empty `line` with the next line of `file`; false when the
// reading ends, which may still deliver a last line without a line feed.
template <typename Text>
bool ReadLine(FILE* file, Text& line, LastLineEnd lastLineEnd) {
    using CharT = typename Text::CharType;
    CharT buffer[kPieceCapacity];
    for (;;) {
        const CharT* piece = ReadPiece(buffer, file);
        if (!piece) {
            if (!std::feof(file)) std::clearerr(file);
        } else {
            line.Append(piece);
        }
        if (std::feof(file)) {
            if (lastLineEnd == LastLineEnd::kTrimmed) TrimLineEnd(line);
            return false;
        }
        if (!piece) break;
        const size_t length = PieceLength(piece);
        if (length != kPieceCapacity - 1 || piece[length - 1] == CharT('\n')) break;
    }
    if (line.IsEmpty()) return false;
    if (line.CharAt(line.Length() - 1) == '\n') TrimLineEnd(line);
    return true;
}

// Moves past a byte-order mark at the current position, if one stands there.
void SkipMark(FILE* file, const xcString&) {
    const long at = std::ftell(file);
    unsigned char mark[3] = {};
    if (std::fread(mark, 1, 3, file) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
        return;
    std::fseek(file, at, SEEK_SET);
}

void SkipMark(FILE* file, const xcWString&) {
    const long at = std::ftell(file);
    unsigned char mark[2] = {};
    if (std::fread(mark, 1, 2, file) == 2 && mark[0] == 0xFF && mark[1] == 0xFE) return;
    std::fseek(file, at, SEEK_SET);
}

bool CloseFile(FILE*& file, bool result) {
    std::fclose(file);
    file = nullptr;
    return result;
}

}  // namespace

template <typename Text>
bool ReadSubtitleLines(FILE*& file, const char* path, long textOffset, LastLineEnd lastLineEnd,
                       LeadingMark leadingMark, std::vector<Text>& lines) {
    file = OpenSubtitleFile(path, "rb");
    if (!file) return false;
    if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) <= 0) return CloseFile(file, false);
    std::fseek(file, textOffset, SEEK_SET);
    if (leadingMark == LeadingMark::kSkipped) SkipMark(file, Text());
    for (int32_t count = 1;; ++count) {
        Text line;
        const bool more = ReadLine(file, line, lastLineEnd);
        if (!line.IsEmpty()) lines.push_back(std::move(line));
        if (!more) return CloseFile(file, true);
        if (count > kMaxSubtitleLines) return CloseFile(file, false);
    }
}

template bool ReadSubtitleLines(FILE*&, const char*, long, LastLineEnd, LeadingMark,
                                std::vector<xcString>&);
template bool ReadSubtitleLines(FILE*&, const char*, long, LastLineEnd, LeadingMark,
                                std::vector<xcWString>&);
