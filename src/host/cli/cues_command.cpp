// subburn cues: loads a subtitle file through the subtitle manager, as the
// plug-in does, and prints what the reader made of it.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/image_timeline.h"
#include "host/cli/command_line.h"
#include "host/cli/commands.h"
#include "host/cli/timing_options.h"
#include "host/run/run_report.h"
#include "host/run/time_text.h"
#include "host/subtitles/drawn_entries.h"
#include "host/subtitles/media_track_reading.h"
#include "host/subtitles/prepared_subtitles.h"
#include "host/subtitles/subtitle_check.h"
#include "platform/utf16_text.h"
#include "subtitle/drawn_text.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

// Goes to stdout for --help and to stderr from Misuse. It spells out the output format and the
// exit statuses, so a change to PrintFirstLine, PutEscaped, the table columns or the returned
// codes has to be made here too.
const char kUsage[] =
    "usage: subburn cues SUBTITLES [--at MS] [--drawn [--charenc NAME]]\n"
    "                  [--shift TIME] [--fps-from RATE --fps-to RATE]\n"
    "       subburn cues MEDIA-FILE [--track CHOICE] [--at MS] [--drawn]\n"
    "\n"
    "Loads SUBTITLES (.srt, .ass or .ssa; 8-bit, or UTF-16LE with a byte-order\n"
    "mark; or a track of a media file or a subtitle file of another format,\n"
    "chosen with --track N, lang=CODE, title=TEXT or forced as subburn tracks\n"
    "lists them) as the plug-in does and prints\n"
    "  format=N utf16=0|1 loaded=0|1\n"
    "then one line per entry in key order: KEY, START, END (ms) and TEXT,\n"
    "separated by tabs. With --at MS it prints, after the first line, the text\n"
    "active at MS (entries count up to and including their end) instead of the\n"
    "table, or null when nothing is active then. MS is\n"
    "a whole number of milliseconds, or a time: H:MM:SS.mmm, H:MM:SS,mmm,\n"
    "SS.mmm, 1500ms, 1.5s.\n"
    "--shift TIME moves every cue (-1.5, +0:00:02.250, 500ms); --fps-from A\n"
    "--fps-to B rescales the times of a file made for A frames a second to a\n"
    "video of B (23.976 to 25 for PAL speed-up). START and END are then the\n"
    "times burn shows the cue at, and --at MS is a time of the video.\n"
    "Without --drawn the table is the one the plug-in's readers build from the\n"
    "file as it is on disk, text as stored: TEXT is escaped \\\\ \\n \\r \\t,\n"
    "and \\xHH (8-bit files) or \\uHHHH (UTF-16 files) for anything else\n"
    "outside 0x20-0x7E.\n"
    "--drawn shows what burn and preview draw: the file read in the encoding\n"
    "they choose (a byte-order mark, --charenc NAME, UTF-8 when valid, the ASS\n"
    "styles' character set, or a detected one), after the first line a line\n"
    "  encoding=NAME\n"
    "(as iconv names it, or style when the ASS styles choose), then TEXT as\n"
    "drawn: markup removed, in UTF-8, with only \\\\ \\n \\r \\t escaped.\n"
    "Problems with the file are reported on stderr; the exit status is 1 when\n"
    "no subtitles would be shown (nothing would be drawn), 2 for a mistake in\n"
    "the command. A name that begins with '-' goes after '--':\n"
    "  subburn cues -- -movie.srt\n";

// RunCuesCommand asks for these names with Has and Value, so the spellings must agree;
// ParseCommandLine throws UsageError for a double-dash option it is not given here.
const std::vector<HostOption> kCuesOptions = WithTimingOptions({
    {"at", "MS", "the text active at MS instead of the table"},
    {"drawn", nullptr, "the text as burn and preview draw it"},
    {"charenc", "NAME", "with --drawn, the encoding to read the file in"},
    {"track", "CHOICE", "the subtitle track of a media file: N, lang=CODE, title=TEXT or forced"},
    {"help", nullptr, "show this help"},
});

// One byte or code unit of text as the listing shows it.
void PutEscaped(std::string& out, uint32_t unit, bool wide) {
    char hex[8];
    switch (unit) {
        // Doubling the backslash keeps the listing unambiguous: a stored backslash followed by n
        // prints as \\n, a real line feed as \n. Escaping line feeds and tabs also keeps an entry
        // on one line with its columns intact.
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
    if (unit >= 0x20 && unit <= 0x7E) {
        out += static_cast<char>(unit);
        return;
    }
    std::snprintf(hex, sizeof hex, wide ? "\\u%04x" : "\\x%02x", unit);
    out += hex;
}

std::string Escaped(const char* text) {
    std::string out;
    // The cast matters where char is signed: byte 0xE9 would otherwise widen to 0xFFFFFFE9 and its
    // escape would overrun the two hex digits.
    for (const char* p = text; *p; ++p) PutEscaped(out, static_cast<unsigned char>(*p), false);
    return out;
}

std::string Escaped(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p; ++p) PutEscaped(out, *p, true);
    return out;
}

// Drawn text in UTF-8 with only the four control escapes.
std::string EscapedDrawn(const std::u16string& text) {
    std::string out;
    for (const char c : Utf16ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of a multi-byte UTF-8 character are 0x80 or above, so none is mistaken for these
        // four. Testing here also keeps PutEscaped from reaching its hex form, which would break
        // such characters up.
        if (byte == '\\' || byte == '\n' || byte == '\r' || byte == '\t')
            PutEscaped(out, byte, false);
        else
            out += c;
    }
    return out;
}

// What is listed: the table, or with --at the answer at a time; times
// mapped as --shift and --fps-from/--fps-to say.
struct Listing {
    // Empty when not given; ListStored relies on that to refuse the option for a plain subtitle
    // file.
    std::string track;  // --track, for a media file
    bool haveTime = false;
    // Meaningful only when haveTime is true. It is a time of the video in milliseconds and has to
    // go through timing.FileTime before a lookup.
    int64_t time = 0;
    CueTimeMapping timing;
};

// The lambda is generic because the table's text is 8-bit or UTF-16 depending on the file. Times
// are mapped only as they are printed; the manager keeps those of the file.
void PrintDrawnTable(const xcSubtitleManager& manager, const CueTimeMapping& timing) {
    manager.VisitEntries([&manager, &timing](const auto& table) {
        for (const auto& [key, entry] : table) {
            std::printf("%" PRId32 "\t%" PRId64 "\t%" PRId64 "\t%s\n", key,
                        timing.MediaTime(entry.start), timing.MediaTime(entry.end),
                        EscapedDrawn(DrawnText(manager, entry.text.CStr())).c_str());
        }
    });
}

// Expects a time of the file, already mapped back by the caller. isUtf16 picks the getter that
// matches the stored text, and no text and empty text both print null.
void PrintDrawnAnswer(xcSubtitleManager& manager, int64_t time) {
    if (manager.isUtf16) {
        const char16_t* text = manager.GetTextW(time);
        std::printf("%s\n",
                    text && *text ? EscapedDrawn(DrawnText(manager, text)).c_str() : "null");
    } else {
        const char* text = manager.GetText(time);
        std::printf("%s\n",
                    text && *text ? EscapedDrawn(DrawnText(manager, text)).c_str() : "null");
    }
}

void PrintTable(const xcSubtitleManager& manager, const CueTimeMapping& timing) {
    manager.VisitEntries([&timing](const auto& table) {
        for (const auto& [key, entry] : table) {
            std::printf("%" PRId32 "\t%" PRId64 "\t%" PRId64 "\t%s\n", key,
                        timing.MediaTime(entry.start), timing.MediaTime(entry.end),
                        Escaped(entry.text.CStr()).c_str());
        }
    });
}

// The answer the overlay step would get at `time`; null where nothing is
// shown: a negative time, or no entry active then.
void PrintAnswer(xcSubtitleManager& manager, int64_t time) {
    if (manager.isUtf16) {
        const char16_t* text = manager.GetTextW(time);
        std::printf("%s\n", text && *text ? Escaped(text).c_str() : "null");
    } else {
        const char* text = manager.GetText(time);
        std::printf("%s\n", text && *text ? Escaped(text).c_str() : "null");
    }
}

// A whole number of milliseconds (negative ones included, which the lookup
// answers with null), or a time in one of the forms preview takes.
bool ParseMilliseconds(const char* text, int64_t& value) {
    // An empty text must be refused first: strtoll would consume nothing, leave end at the
    // terminator and pass the test below as 0.
    if (!*text) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover value would
    // make a good number look out of range.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    // The number must be the whole text: "1500" is taken here, while "1500ms" stops at the m and
    // goes on to ParseTimeText, as does a number too large for long long.
    if (errno == 0 && !*end) {
        value = parsed;
        return true;
    }
    try {
        // Microseconds to milliseconds: 1.5s is 1500000, stored as 1500. When the text is refused,
        // value is left as it was.
        value = ParseTimeText(text) / 1000;
        return true;
    } catch (const UsageError&) {
        return false;
    }
}

// Returns the exit status so that callers can end with it directly; 2 tells a mistaken command
// from a file that fails, which gives 1.
int Misuse(const std::string& message) {
    std::fprintf(stderr, "subburn cues: %s\n%s", message.c_str(), kUsage);
    return 2;
}

SubtitleOptions ListingOptions(const std::string& charenc) {
    SubtitleOptions options;
    options.charenc = charenc;
    options.listing = true;
    return options;
}

// After the listing: 1, with the reason, when nothing would be drawn; a
// warning about the file otherwise.
int ListingStatus(const std::string& nothingDrawn, const SubtitleCheck& check) {
    // An empty reason means something would be drawn. Otherwise the reason is the only message: a
    // warning in check is not printed as well.
    if (!nothingDrawn.empty()) {
        std::fprintf(stderr, "subburn cues: %s\n", nothingDrawn.c_str());
        return 1;
    }
    if (check.level == SubtitleCheckLevel::kWarning)
        std::fprintf(stderr, "subburn cues: warning: %s\n", check.message.c_str());
    return 0;
}

// Reports whatever state the manager is in, so it also serves after a failed load.
void PrintFirstLine(const xcSubtitleManager& manager) {
    std::printf("format=%" PRId32 " utf16=%d loaded=%d\n", manager.ActiveFormat(),
                manager.isUtf16 ? 1 : 0, manager.IsLoaded() ? 1 : 0);
}

// The first line, then the table or the answer at --at, times mapped.
void PrintStoredListing(xcSubtitleManager& manager, const Listing& listing) {
    PrintFirstLine(manager);
    // The mapping is used in both directions. With --shift 500ms a cue stored at 10000 is listed
    // at 10500, and --at 10500 is looked up at 10000.
    if (listing.haveTime)
        PrintAnswer(manager, listing.timing.FileTime(listing.time));
    else
        PrintTable(manager, listing.timing);
}

// The rectangles of an image set, one line each, as
// "INDEX<TAB>START<TAB>END<TAB>[image WxH at X,Y]" (END "-" while the set
// stays until the stream replaces it).
void PrintImageSet(const ImageTimeline& images, int index, const CueTimeMapping& timing) {
    const ImageSet& set = images.Set(index);
    // kOpenEnd is a marker and not a time, so it is tested before mapping; a shift would turn it
    // into an ordinary number.
    const std::string end = set.end == kOpenEnd ? "-" : std::to_string(timing.MediaTime(set.end));
    // The set's index and times repeat on each of its lines, and a set without rectangles prints
    // none.
    for (const ImageRect& rect : set.rects)
        std::printf("%d\t%" PRId64 "\t%s\t[image %dx%d at %d,%d]\n", index,
                    timing.MediaTime(set.start), end.c_str(), rect.width, rect.height, rect.x,
                    rect.y);
}

// An image track: "images=N codec=NAME", then its sets, or with --at the
// set on screen then (null when none is).
int ListImages(const ImageTimeline& images, const LoadedTrack& loaded, const Listing& listing) {
    std::printf("images=%d codec=%s\n", images.Count(), loaded.track.codec.c_str());
    if (listing.haveTime) {
        // A negative index means no set is on screen at that time.
        const int active = images.ActiveAt(listing.timing.FileTime(listing.time));
        if (active < 0) std::printf("null\n");
        if (active >= 0) PrintImageSet(images, active, listing.timing);
    } else {
        for (int i = 0; i < images.Count(); ++i) PrintImageSet(images, i, listing.timing);
    }
    return FlushStandardOutput() ? 0 : 1;
}

// A media file's track, listed as the text its reader holds.
int ListStoredTrack(const char* path, const Listing& listing) {
    auto manager = std::make_unique<xcSubtitleManager>();
    // Owns the source that the images and the text bytes below are borrowed from, so it has to
    // live until the listing is done.
    std::shared_ptr<const LoadedTrack> loaded;
    try {
        loaded =
            ReadMediaTrack(path, listing.track, false, *manager, [](const std::string& warning) {
                std::fprintf(stderr, "subburn cues: warning: %s\n", warning.c_str());
            });
    } catch (const UsageError& e) {
        // A mistaken command gets the usage text and status 2; a failure to read the track, caught
        // next, gets its message and 1.
        return Misuse(e.what());
    } catch (const HostError& e) {
        std::fprintf(stderr, "subburn cues: %s\n", e.what());
        return 1;
    }
    // Image tracks leave here, as the rest of the function works on text: the manager's entries
    // and GetText()->bytes.
    if (const ImageTimeline* images = loaded->source->GetImages())
        return ListImages(*images, *loaded, listing);
    PrintStoredListing(*manager, listing);
    // Flushed before ListingStatus writes to stderr, so the listing comes first when both go to
    // one place. A failed write makes the exit status 1 even if the subtitles are fine.
    const bool written = FlushStandardOutput();
    // Level kOk keeps ListingStatus from printing a warning; the summary is there as the message
    // NothingDrawn receives.
    const SubtitleCheck check{SubtitleCheckLevel::kOk, TrackSummary(*loaded)};
    const int status =
        ListingStatus(NothingDrawn(path, *manager, check, loaded->source->GetText()->bytes), check);
    return written ? status : 1;
}

int ListStored(const char* path, const Listing& listing) {
    if (ReadsAsMediaFile(path, listing.track)) return ListStoredTrack(path, listing);
    if (!listing.track.empty())
        return Misuse("--track goes with a media file, not a .srt, .ass or .ssa");
    auto manager = std::make_unique<xcSubtitleManager>();
    // Loads the file into the manager as well as judging it, so it has to come before the listing.
    const SubtitleCheck check = CheckSubtitleFile(path, *manager);
    PrintStoredListing(*manager, listing);
    const bool written = FlushStandardOutput();
    // Looked at only after printing, so a file that fails still gets its first line on stdout
    // before the reason on stderr.
    if (check.level == SubtitleCheckLevel::kError) {
        std::fprintf(stderr, "subburn cues: %s\n", check.message.c_str());
        return 1;
    }
    std::string bytes;
    try {
        // NothingDrawn wants the raw bytes too, and this second read can fail although the check
        // passed.
        bytes = PreparedSubtitles::ReadBytes(path);
    } catch (const HostError& e) {
        std::fprintf(stderr, "subburn cues: %s\n", e.what());
        return 1;
    }
    const int status = ListingStatus(NothingDrawn(path, *manager, check, bytes), check);
    return written ? status : 1;
}

int ListDrawn(const char* path, const std::string& charenc, const Listing& listing) {
    // Declared outside the try because the manager used for the listing belongs to it.
    std::unique_ptr<PreparedSubtitles> prepared;
    try {
        SubtitleOptions options = ListingOptions(charenc);
        options.track = listing.track;
        prepared = std::make_unique<PreparedSubtitles>(path, options);
        // Thrown inside the try so that an image track ends through the same handler as a failed
        // load.
        if (prepared->track() && prepared->track()->source->GetImages())
            throw HostError(std::string(path) + ": " + TrackSummary(*prepared->track()) +
                            " is an image track; --drawn shows text, cues without it lists "
                            "the images");
    } catch (const UsageError& e) {
        return Misuse(e.what());
    } catch (const HostError& e) {
        // For a media file only the reason is given; the stand-alone check below is for subtitle
        // files.
        if (ReadsAsMediaFile(path, listing.track)) {
            std::fprintf(stderr, "subburn cues: %s\n", e.what());
            return 1;
        }
        // The file does not load: the first line says how it was taken.
        auto manager = std::make_unique<xcSubtitleManager>();
        // Called for what it loads into the manager. Its verdict is dropped, since the reason
        // reported is the one PreparedSubtitles threw.
        CheckSubtitleFile(path, *manager);
        PrintFirstLine(*manager);
        FlushStandardOutput();
        std::fprintf(stderr, "subburn cues: %s\n", e.what());
        return 1;
    }
    xcSubtitleManager& manager = prepared->manager();
    PrintFirstLine(manager);
    std::printf("encoding=%s\n", prepared->encoding().name.c_str());
    if (listing.haveTime)
        PrintDrawnAnswer(manager, listing.timing.FileTime(listing.time));
    else
        PrintDrawnTable(manager, listing.timing);
    const bool written = FlushStandardOutput();
    // A copy is read in the chosen encoding: hints about how the file on
    // disk would be read do not hold for it.
    const int status =
        ListingStatus(prepared->nothingDrawn(),
                      prepared->encoding().copied ? SubtitleCheck{} : prepared->check());
    return written ? status : 1;
}

}  // namespace

int RunCuesCommand(int argc, char** argv) {
    CommandLine line;
    try {
        line = ParseCommandLine(argc, argv, kCuesOptions);
    } catch (const UsageError& e) {
        return Misuse(e.what());
    }
    // Answered before the arguments are checked, so --help works without a file name.
    if (line.Has("help")) {
        std::printf("%s\noptions:\n", kUsage);
        PrintHostOptions(stdout, kCuesOptions);
        return 0;
    }
    // No plug-in is run here, so a single-dash option has nowhere to go. The hint is for a file
    // name such as -movie.srt, which parses as an option unless it follows "--".
    if (!line.pluginOptions.empty())
        return Misuse("unknown option '-" + line.pluginOptions.front().first + "' (" +
                      kDashNameHint + ")");
    if (line.positionals.empty()) return Misuse("no subtitle file named");
    if (line.positionals.size() > 1) return Misuse("more than one subtitle file named");
    Listing listing;
    listing.haveTime = line.Has("at");
    if (listing.haveTime && !ParseMilliseconds(line.Value("at").c_str(), listing.time))
        return Misuse("--at: '" + line.Value("at") +
                      "' is not a whole number of milliseconds nor a time "
                      "(H:MM:SS.mmm, SS.mmm, 1500ms, 1.5s)");
    const bool drawn = line.Has("drawn");
    const std::string charenc = line.Value("charenc");
    // An empty --charenc value counts as not given.
    if (!charenc.empty() && !drawn) return Misuse("--charenc goes with --drawn");
    try {
        // pluginOptions is empty by now, so the times depend on the host's timing options alone.
        // CommandPlugin builds its options through the same PluginOptionsWithTiming, which keeps
        // the two in step.
        listing.timing = TimingOf(PluginOptionsWithTiming(line));
    } catch (const UsageError& e) {
        return Misuse(e.what());
    }
    // Points into line, which outlives the calls below.
    const char* path = line.positionals.front().c_str();
    listing.track = line.Value("track");
    return drawn ? ListDrawn(path, charenc, listing) : ListStored(path, listing);
}
