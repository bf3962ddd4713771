// subburn cues: loads a subtitle file through the subtitle manager, as the
// plug-in does, and prints what the reader made of it.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/commands.h"
#include "host/run_report.h"
#include "host/subtitle_check.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

const char kUsage[] =
    "usage: subburn cues SUBTITLES [--at MS]\n"
    "\n"
    "Loads SUBTITLES (.srt, .ass or .ssa; 8-bit, or UTF-16LE with a byte-order\n"
    "mark) as the plug-in does and prints\n"
    "  format=N utf16=0|1 loaded=0|1\n"
    "then one line per entry in key order: KEY, START, END (ms) and TEXT,\n"
    "separated by tabs. With --at MS it prints, after the first line, the text\n"
    "active at MS instead of the table, or null when there is no answer.\n"
    "TEXT is escaped: \\\\ \\n \\r \\t, and \\xHH (8-bit files) or \\uHHHH\n"
    "(UTF-16 files) for anything else outside 0x20-0x7E.\n"
    "Problems with the file are reported on stderr; the exit status is 1 when\n"
    "no subtitles would be shown. A name that begins with '-' goes after '--':\n"
    "  subburn cues -- -movie.srt\n";

// One byte or code unit of text as the listing shows it.
void PutEscaped(std::string& out, uint32_t unit, bool wide) {
    // Room for the longest escape: a backslash, 'u', four digits and the terminator make 7 bytes,
    // as `unit` is at most 0xFFFF.
    char hex[8];
    switch (unit) {
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    // The backslash was handled above, so what passes here cannot be mistaken for the start of an
    // escape.
    if (unit >= 0x20 && unit <= 0x7E) {
        out += static_cast<char>(unit);
        return;
    }
    std::snprintf(hex, sizeof hex, wide ? "\\u%04x" : "\\x%02x", unit);
    out += hex;
}

std::string Escaped(const char* text) {
    std::string out;
    // The cast matters where char is signed: byte 0xE9 would otherwise widen to 0xFFFFFFE9 and no
    // longer fit the two-digit escape.
    for (const char* p = text; *p; ++p) PutEscaped(out, static_cast<unsigned char>(*p), false);
    return out;
}

std::string Escaped(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p; ++p) PutEscaped(out, *p, true);
    return out;
}

void PrintTable(const xcSubtitleManager& manager) {
    // The lambda is generic so that one body serves tables of either text type; the Escaped
    // overload follows from what CStr() returns.
    manager.VisitEntries([](const auto& table) {
        for (const auto& [key, entry] : table) {
            std::printf("%" PRId32 "\t%" PRId64 "\t%" PRId64 "\t%s\n", key, entry.start, entry.end,
                        Escaped(entry.text.CStr()).c_str());
        }
    });
}

// The answer the overlay step would get at `time`.
void PrintAnswer(xcSubtitleManager& manager, int64_t time) {
    // isUtf16 decides which getter is asked, as the text is held in the file's own character
    // width. Having no answer prints the bare word null, while an empty text prints an empty line.
    if (manager.isUtf16) {
        const char16_t* text = manager.GetTextW(time);
        std::printf("%s\n", text ? Escaped(text).c_str() : "null");
    } else {
        const char* text = manager.GetText(time);
        std::printf("%s\n", text ? Escaped(text).c_str() : "null");
    }
}

// Takes a whole decimal number, negative ones included. Empty text, trailing characters ("12ms")
// and numbers beyond long long return false and leave `value` unchanged.
bool ParseMilliseconds(const char* text, int64_t& value) {
    if (!*text) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for this one.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end) return false;
    value = parsed;
    return true;
}

// Returns the exit status for wrong usage, 2, so that callers can print the message and leave in
// one statement. Nothing is thrown.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "subburn cues: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int RunCuesCommand(int argc, char** argv) {
    const char* path = nullptr;
    // Kept apart from `time` because 0 is a valid time to ask for.
    bool haveTime = false;
    bool optionsOn = true;
    int64_t time = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is treated as a file name, and so is everything after "--".
        if (!optionsOn || arg.size() < 2 || arg[0] != '-') {
            if (path) return UsageError("more than one subtitle file named");
            path = argv[i];
        } else if (arg == "--") {
            optionsOn = false;
        } else if (arg == "--help" || arg == "-h") {
            // Help ends the command as soon as it is reached, so later arguments are not looked
            // at; an error in an earlier one is reported first.
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--at") {
            if (i + 1 >= argc) return UsageError("--at needs a time in milliseconds");
            // The word after --at is consumed even if it starts with a dash, so "--at -5" asks for
            // -5 ms. A second --at replaces the first.
            if (!ParseMilliseconds(argv[++i], time))
                return UsageError(std::string("--at: '") + argv[i] +
                                  "' is not a whole number of milliseconds");
            haveTime = true;
        } else {
            return UsageError("unknown option '" + arg +
                              "' (a file name that begins with '-' goes after '--')");
        }
    }
    if (!path) return UsageError("no subtitle file named");

    auto manager = std::make_unique<xcSubtitleManager>();
    // The check loads the file into the manager as well, so it has to run before the status line
    // and the listing read from it. Its verdict is held back until they are printed, so a file
    // that fails still shows its format line.
    const SubtitleCheck check = CheckSubtitleFile(path, *manager);
    std::printf("format=%" PRId32 " utf16=%d loaded=%d\n", manager->ActiveFormat(),
                manager->isUtf16 ? 1 : 0, manager->IsLoaded() ? 1 : 0);
    if (haveTime)
        PrintAnswer(*manager, time);
    else
        PrintTable(*manager);
    // Flushed before anything goes to stderr, so the listing comes before the messages when both
    // reach one terminal. A failed write, such as a full disk, makes the exit status 1 even if the
    // subtitles are fine.
    const bool written = FlushStandardOutput();
    if (check.level == SubtitleCheckLevel::kError) {
        std::fprintf(stderr, "subburn cues: %s\n", check.message.c_str());
        return 1;
    }
    if (check.level == SubtitleCheckLevel::kWarning)
        std::fprintf(stderr, "subburn cues: warning: %s\n", check.message.c_str());
    return written ? 0 : 1;
}
