#include "host/subtitles/subtitle_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "demux/media_open.h"
#include "host/run/host_error.h"
#include "host/run/run_report.h"
#include "subtitle/open_subtitle_file.h"
#include "subtitle/reader_extensions.h"
#include "subtitle/subtitle_format.h"
#include "subtitle/subtitle_line_reader.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

SubtitleCheck Error(const std::string& path, const std::string& reason) {
    return {SubtitleCheckLevel::kError, path + ": " + reason};
}

// What a path that is not a regular file names: reading a device, a pipe
// or a socket could block or never end.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// Why the path does not name a regular file of a subtitle file's size
// (links followed); empty when it does. Only stat is used, which never
// blocks on a pipe and reads nothing of a file too large to be read.
std::string KindProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return std::string("is ") + KindOf(st.st_mode) + ", not a subtitle file";
    if (st.st_size > kMaxSubtitleBytes) return kTooLargeForSubtitles;
    return {};
}

// Why the file cannot be opened or is too short to classify; empty when it
// can be read.
std::string AccessProblem(const std::string& path) {
    FilePtr file(OpenSubtitleFile(path.c_str(), "rb"));
    if (!file) return std::string("cannot be opened: ") + std::strerror(errno);
    unsigned char mark[2];
    const size_t got = std::fread(mark, 1, 2, file.get());
    if (got < 2) return got == 0 ? "is empty" : "holds a single byte: nothing to read";
    return {};
}

// What is read, for a name the manager chose no parser for: media files and
// the subtitle formats libavformat knows were already tried by content.
constexpr char kWhatIsRead[] =
    "SubRip, SSA and ASS are read by the extension .srt, .ssa or .ass, other subtitle formats "
    "and media files by their content, and this content is neither";

// Why the manager chose no parser for the name.
std::string NameProblem(const std::string& path) {
    const size_t point = path.rfind('.');
    const std::string refused = RefusedFormatProblem(path);
    if (!refused.empty()) return refused;
    const std::string read = std::string(" (") + kWhatIsRead + ")";
    if (point == std::string::npos) return "the name has no extension" + read;
    const std::string ext = path.substr(point + 1);
    if (ext.find('/') != std::string::npos)
        return "the name has no extension: its last '.' is in a directory name" + read;
    if (ext.empty()) return "the name ends in '.' and so has no extension" + read;
    return "extension '" + ext + "' not recognised" + read;
}

struct LineEnds {
    long lineFeeds = 0;
    long loneReturns = 0;  // carriage returns not followed by a line feed
};

// The line ends of the file: 8-bit bytes, or UTF-16 units after the mark.
LineEnds CountLineEnds(const std::string& path, bool utf16) {
    LineEnds ends;
    FilePtr file(OpenSubtitleFile(path.c_str(), "rb"));
    struct stat st;
    if (!file || fstat(fileno(file.get()), &st) != 0) return ends;
    // A file that keeps growing while it is read is counted up to the size
    // it had when opened.
    off_t left = st.st_size;
    if (utf16) {
        std::fseek(file.get(), 2, SEEK_SET);
        left -= 2;
    }
    const auto byte = [&file, &left]() -> int { return left-- > 0 ? std::getc(file.get()) : EOF; };
    const auto next = [&byte, utf16]() -> long {
        const int lo = byte();
        if (lo == EOF || !utf16) return lo;
        const int hi = byte();
        return hi == EOF ? EOF : lo | (hi << 8);
    };
    long previous = EOF;
    for (long c; (c = next()) != EOF; previous = c) {
        ends.lineFeeds += c == '\n';
        ends.loneReturns += previous == '\r' && c != '\n';
    }
    ends.loneReturns += previous == '\r';
    return ends;
}

// What the first bytes and the line ends of a file that loaded say about
// why it may not show as meant; empty when nothing stands out.
std::string ContentHint(const std::string& path, int32_t format) {
    FilePtr file(OpenSubtitleFile(path.c_str(), "rb"));
    if (!file) return {};
    unsigned char head[3] = {};
    const size_t got = std::fread(head, 1, 3, file.get());
    const LineEnds ends = CountLineEnds(path, format == FORMAT_SRT_U || format == FORMAT_ASS_U);
    if (ends.loneReturns > ends.lineFeeds)
        return "most of its lines end in a carriage return alone, which does not end a line "
               "here (convert the line ends to LF or CRLF)";
    if (got >= 2 && head[0] == 0xFE && head[1] == 0xFF)
        return "it begins with a big-endian UTF-16 mark, which is read as 8-bit text "
               "(re-encode it as UTF-16LE or UTF-8)";
    return {};
}

size_t EntryCount(const xcSubtitleManager& manager) {
    size_t count = 0;
    manager.VisitEntries([&count](const auto& table) { count = table.size(); });
    return count;
}

const char* FormatName(int32_t format) {
    switch (format) {
        case FORMAT_SRT:
            return "SubRip, 8-bit";
        case FORMAT_SRT_U:
            return "SubRip, UTF-16LE";
        case FORMAT_ASS:
            return "SSA/ASS, 8-bit";
        case FORMAT_ASS_U:
            return "SSA/ASS, UTF-16LE";
        default:
            return "none";
    }
}

}  // namespace

SubtitleCheck CheckSubtitleFile(const std::string& path, xcSubtitleManager& manager) {
    // Only regular files reach the reader: it would wait forever on a pipe
    // and read a device such as /dev/zero without end.
    const std::string kind = path.empty() ? std::string() : KindProblem(path);
    manager.extensionAnyCase = true;
    const bool loaded = manager.Load(kind.empty() ? path.c_str() : "");
    if (path.empty()) return {SubtitleCheckLevel::kError, "no subtitle file named"};
    if (!kind.empty()) return Error(path, kind);
    if (const std::string problem = AccessProblem(path); !problem.empty())
        return Error(path, problem);
    if (manager.ActiveFormat() == FORMAT_NONE) return Error(path, NameProblem(path));
    if (!loaded) {
        const long lineFeeds = CountLineEnds(path, manager.isUtf16).lineFeeds;
        if (lineFeeds > kMaxSubtitleLines)
            return Error(path, "rejected by the reader: " + std::to_string(lineFeeds) +
                                   " lines, more than the 20000 it accepts");
        return Error(path, "rejected by the reader: the file could not be read");
    }
    const size_t count = EntryCount(manager);
    const std::string entries = std::to_string(count) + (count == 1 ? " entry, " : " entries, ");
    const std::string format = FormatName(manager.ActiveFormat());
    const std::string hint = ContentHint(path, manager.ActiveFormat());
    if (count == 0)
        return {SubtitleCheckLevel::kWarning, path + ": loaded as " + format +
                                                  " but holds no subtitle entries" +
                                                  (hint.empty() ? "" : ": " + hint)};
    if (!hint.empty())
        return {SubtitleCheckLevel::kWarning, path + ": " + entries + format + "; but " + hint};
    return {SubtitleCheckLevel::kOk, path + ": " + entries + format};
}

SubtitleCheck CheckSubtitleFile(const std::string& path) {
    xcSubtitleManager manager;
    return CheckSubtitleFile(path, manager);
}

bool HasSubtitleExtension(const std::string& path) {
    return SyntaxOfPath(path.c_str(), true) != FORMAT_NONE;
}

std::string PositionalMixUp(const std::string& command, const std::vector<std::string>& given) {
    if (given.size() >= 2 && HasSubtitleExtension(given[0]) && !HasSubtitleExtension(given[1]))
        return "'" + given[0] + "' and '" + given[1] +
               "' look swapped: the video comes first, then the subtitles (subburn " + command +
               " INPUT SUBTITLES OUTPUT)";
    if (given.size() == 4 && HasSubtitleExtension(given[1]) && HasSubtitleExtension(given[2]))
        return "only one subtitle file is taken, and '" + given[1] + "' and '" + given[2] +
               "' are two: burn them one after another, or join them into one file";
    return {};
}

void RequireSubtitlesShow(const std::string& path) {
    SubtitleCheck check = CheckSubtitleFile(path);
    if (check.level == SubtitleCheckLevel::kError) throw HostError(check.message);
    if (check.level == SubtitleCheckLevel::kWarning) PrintWarning(check.message);
}
