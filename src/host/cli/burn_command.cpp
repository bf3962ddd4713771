// subburn burn INPUT SUBTITLES OUTPUT [PLUGIN-OPTIONS...] [--host-options]

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

#include "host/cli/box_option.h"
#include "host/cli/command_line.h"
#include "host/cli/command_plugin.h"
#include "host/cli/command_run.h"
#include "host/cli/commands.h"
#include "host/cli/network_option.h"
#include "host/cli/plugin_arguments.h"
#include "host/cli/plugin_option_help.h"
#include "host/cli/subtitle_options_line.h"
#include "host/cli/timing_options.h"
#include "host/pipeline/burn_report.h"
#include "host/pipeline/burn_run.h"
#include "host/run/run_report.h"
#include "host/run/time_text.h"
#include "host/subtitles/prepared_subtitles.h"
#include "host/subtitles/subtitle_check.h"

namespace {
// One table serves both the parser, through RunCommandCaught, and the help text, so an option
// added here is accepted and listed at once. A null second field marks an option that takes no
// value. Burn and its helpers look options up by these names as plain strings, so a renamed row
// needs its lookups renamed too.
const std::vector<HostOption> kBurnOptions = WithTimingOptions({
    {"plugin", "PATH", "frame-hook plug-in to load (default: the built libsubburn.so)"},
    kStylesOption,
    kFontsDirOption,
    kBoxOption,
    kForcedOnlyOption,
    {"charenc", "NAME",
     "encoding of 8-bit SUBTITLES, any name iconv knows (CP1251, KOI8-R, GB18030, ...); "
     "default: UTF-8 when valid, else detected"},
    {"allow-empty", nullptr, "go on when nothing of SUBTITLES would be drawn"},
    kAllowNetworkOption,
    {"track", "CHOICE",
     "subtitle track when SUBTITLES is a media file: N (from 0, as subburn tracks lists them), "
     "lang=CODE, title=TEXT or forced (default: the one flagged default, else the first)"},
    {"encoder", "NAME", "video encoder (default libx264; libvpx-vp9 for .webm)"},
    {"crf", "N",
     "constant quality for x264/x265/VP9-style encoders (default 20; VP9 31; 16 with --smart)"},
    {"preset", "NAME", "encoder preset, e.g. ultrafast ... veryslow (default medium)"},
    {"pix-fmt", "NAME", "pixel format to encode (default yuv420p for H.264 and VP9)"},
    {"format", "NAME", "container format (default: from OUTPUT's extension; needed for -)"},
    {"no-audio", nullptr, "leave the audio out"},
    {"keep-burnt-track", nullptr,
     "when SUBTITLES is INPUT, keep the burnt track as a soft one too (not flagged default); "
     "by default it is left out, so that players do not show it twice"},
    {"plugin-threads", "N",
     "threads running the plug-in side by side (default: by frame size); 1 runs decoding, the "
     "plug-in and encoding one after another on one thread"},
    {"smart", nullptr,
     "copy the groups of pictures that show no subtitle, burn and encode only the rest "
     "(H.264 and HEVC; see docs/smart-burn.md)"},
    {"force", nullptr,
     "replace OUTPUT even when it is a file that is not a video (by default such a file is "
     "kept and the burn refused)"},
    {"skip-existing", nullptr,
     "leave OUTPUT alone when it is a finished video (it opens with a video stream, or its "
     "report says so) and report it as skipped"},
    {"report", "FILE", "write what the run did as JSON to FILE, on failure too"},
    {"start", "TIME", "burn only from TIME on (seconds or H:MM:SS.mmm from the input's start)"},
    {"duration", "TIME", "burn only this long (with --start: a segment; output times from 0)"},
    {"quiet", nullptr, "no progress line and no summary"},
    {"verbose", nullptr, "print the plug-in's argument vector and its messages"},
    {"hdr-white", "NITS",
     "on PQ and HLG video, the brightness subtitle white is drawn at (default 203, "
     "reference white)"},
    {"help", nullptr, "show this help"},
});

// Upper bound for --plugin-threads. The value 0 is accepted as well and equals leaving the option
// out.
constexpr int kMostPluginThreads = 16;

// Writes to the stream it is handed, as RunCommandCaught calls it back. The option lists come from
// the tables, while the usage text and examples are fixed strings that have to be kept in step
// with the behaviour by hand.
void PrintBurnHelp(FILE* out) {
    std::fprintf(out,
                 "usage: subburn burn INPUT SUBTITLES OUTPUT [PLUGIN-OPTIONS...] [OPTIONS...]\n\n"
                 "Burns the subtitles of SUBTITLES (.srt, .ssa or .ass; 8-bit, or UTF-16 or\n"
                 "UTF-32 with a byte-order mark; or any file libavformat reads: a video\n"
                 "with subtitle tracks, often INPUT itself, or a .vtt, MicroDVD, SAMI,\n"
                 "MPL2, TTML... file) into every frame of INPUT's first video\n"
                 "stream and writes OUTPUT; audio streams are copied (or re-encoded when\n"
                 "OUTPUT's container cannot hold them), other streams are left out. The\n"
                 "container follows OUTPUT's extension; by default the video is H.264 (VP9\n"
                 "for .webm) in 8-bit 4:2:0 at an even size, which every player plays.\n\n"
                 "ASS/SSA files are drawn with their own styles by libass (--styles file);\n"
                 "look options given then replace the file's styles on ordinary dialogue,\n"
                 "and positioned signs keep theirs. --styles plain draws them, as SRT\n"
                 "files, in the look of the plug-in options.\n\n"
                 "options:\n");
    PrintHostOptions(out, kBurnOptions);
    std::fprintf(out, "\nplug-in options (single dash, passed to the plug-in as given):\n");
    PrintPluginOptions(out);
    std::fprintf(out,
                 "\nINPUT or OUTPUT may be - for a pipe; OUTPUT - needs --format (matroska,\n"
                 "mpegts, nut, or mp4 as fragments). With --start and --duration, frames\n"
                 "whose time lies in [start, start + duration) are burnt, subtitles timed\n"
                 "from the input's start; segments joined with ffmpeg -f concat -map 0 -c copy\n"
                 "give the whole burn (see docs/batch.md).\n\n"
                 "With --smart, groups of pictures in which no subtitle shows are copied bit\n"
                 "for bit and the others are encoded again with the source's codec and\n"
                 "settings (default --crf 16, close to the source). A source that does not\n"
                 "qualify (not H.264 or HEVC, interlaced, rotated, read from a pipe, or with\n"
                 "--plugin, or an --encoder or --pix-fmt other than the source's own) and a\n"
                 "damaged or truncated one are burnt in full instead, with a note that says\n"
                 "why: --smart never fails where a plain burn works, nor writes a file that\n"
                 "does not decode.\n");
    PrintExitStatuses(out);
    std::fprintf(
        out,
        "\nexamples:\n"
        "  subburn burn movie.mkv movie.srt movie-subbed.mp4 -fr 255 -fg 230 -fb 0\n"
        "  subburn burn movie.mkv movie.srt part2.mkv --start 10:00 --duration 10:00\n"
        "  subburn burn movie.mkv movie.mkv out.mp4 --track lang=eng\n"
        "  subburn burn ep1.mkv ep1.srt out/ep1.mkv --skip-existing --report out/ep1.json\n"
        "  subburn burn -fh 30 -- -movie.mkv movie.srt out.mp4\n"
        "    (%s; the options come before it)\n",
        kDashNameHint);
}

EncoderSettings EncoderSettingsFrom(const CommandLine& line) {
    EncoderSettings settings;
    settings.encoder = line.Value("encoder", settings.encoder);
    // -1 stands for "not given". The check below therefore asks Has first: a missing --crf passes
    // with -1, while a typed --crf -1 is refused.
    settings.crf = line.IntValue("crf", -1);
    if (line.Has("crf") && settings.crf < 0) throw UsageError("--crf must be 0 or more");
    settings.preset = line.Value("preset");
    settings.pixelFormat = line.Value("pix-fmt");
    settings.container = line.Value("format");
    settings.quiet = line.Has("quiet");
    return settings;
}

// An option that is not given leaves its field at TimeSpan's own default. A duration of 0 is
// refused here, so an empty segment never reaches the burn.
TimeSpan SpanFrom(const CommandLine& line) {
    TimeSpan span;
    if (line.Has("start")) span.startUs = ParseTimeText(line.Value("start"));
    if (line.Has("duration")) {
        span.durationUs = ParseTimeText(line.Value("duration"));
        if (span.durationUs <= 0) throw UsageError("--duration must be longer than 0");
    }
    return span;
}

// Declared ahead of its definition because Burn compares names with it.
bool NameTheSameFile(const std::string& a, const std::string& b);

// UsageError unless the positionals are INPUT, SUBTITLES and OUTPUT, and
// the standard input and output are asked for only where they can be.
void CheckPositionals(const CommandLine& line) {
    // Comes before the count, so that a recognised mix-up of arguments gets its own message
    // instead of the general one about three names.
    if (const std::string mixUp = PositionalMixUp("burn", line.positionals); !mixUp.empty())
        throw UsageError(mixUp);
    if (line.positionals.size() != 3)
        throw UsageError(std::string("burn needs INPUT, SUBTITLES and OUTPUT (see subburn burn "
                                     "--help; ") +
                         kDashNameHint + ")");
    // The standard input can be read through once, so it cannot supply two files.
    if (line.positionals[0] == "-" && line.positionals[1] == "-")
        throw UsageError("INPUT and SUBTITLES cannot both be the standard input");
    // A pipe has no extension from which the container could be chosen.
    if (line.positionals[2] == "-" && !line.Has("format"))
        throw UsageError("OUTPUT '-' (the standard output) needs --format, e.g. --format matroska");
}

// Reads the command line into a burn and runs it (pipeline/burn_run.h),
// telling the user what it does and keeping it in `report`.
int Burn(const CommandLine& given, BurnReport& report, std::unique_ptr<TemporaryOutput>& output) {
    // Returns 0 for a finished or skipped burn; failures leave as exceptions, which
    // RunCommandCaught turns into the outcome. The checks run from cheap to costly, so that a
    // wrong command line is refused before any input is decoded.
    CheckPositionals(given);
    const std::string& inputPath = given.positionals[0];
    const std::string& subtitles = given.positionals[1];
    const std::string& outputPath = given.positionals[2];
    // Options are read from this line from here on, not from `given`. The three path references
    // still point into `given`, which outlives the call.
    const CommandLine line = WithForcedTrack(given, subtitles);
    // Stored before the option checks below, so a report written after one of them throws still
    // names the files of the run.
    report.input = inputPath;
    report.subtitles = subtitles;
    report.output = outputPath;
    // Tried before the burn, so that a report path that cannot be written shows up now and not
    // after the whole video has been encoded.
    if (line.Has("report")) BurnReport::CheckWritable(line.Value("report"));
    bool quiet = line.Has("quiet");
    bool verbose = line.Has("verbose");
    if (verbose) av_log_set_level(AV_LOG_WARNING);
    EncoderSettings encoder = EncoderSettingsFrom(line);
    int pluginThreads = line.IntValue("plugin-threads", 0);
    // Both ends are allowed: 0 and 16 pass, -1 and 17 are refused.
    if (pluginThreads < 0 || pluginThreads > kMostPluginThreads)
        throw UsageError("--plugin-threads must be between 0 and " +
                         std::to_string(kMostPluginThreads));
    report.encoder = encoder.encoder;
    TimeSpan span = SpanFrom(line);
    report.span = span;
    // --quiet silences the terminal but not the report: the text is recorded either way. Both
    // lambdas hold references to locals of this function, so they must not be called after it
    // returns.
    auto note = [&](const std::string& text) {
        if (!quiet) PrintNote(text);
        report.notes.push_back(text);
    };
    // Unlike notes, warnings are printed under --quiet too.
    auto warn = [&](const std::string& text) {
        PrintWarning(text);
        report.warnings.push_back(text);
    };

    // Stands after the option checks, so a bad --crf or --start is an error even when the output
    // exists. It returns before `output` is set and before the plug-in or the subtitles are looked
    // at.
    if (line.Has("skip-existing") && IsFinishedOutput(outputPath, line.Value("report"))) {
        report.skipped = true;
        report.reason = "the output exists (--skip-existing)";
        note("skipped '" + outputPath + "': it exists");
        return 0;
    }
    // A batch rerun with --skip-existing burns again what a crash left; an
    // output that names the input or the subtitles is refused as such.
    if (!line.Has("force") && !line.Has("skip-existing") &&
        !NameTheSameFile(outputPath, inputPath) && !NameTheSameFile(outputPath, subtitles) &&
        HoldsOtherThanVideo(outputPath))
        throw UsageError("'" + outputPath +
                         "' exists and is not a video: it is kept (--force replaces it)");
    // Gets `warn` and not `note`, so what it reports is shown under --quiet too.
    CommandPlugin::CheckBeforeInput(line, warn);
    // The choice is made once and used twice: as the `styled` flag of the subtitle options and
    // again when the plug-in is created. Both must agree, or the subtitles would be prepared for
    // one look and drawn in the other.
    const StylesChoice styles = ChooseStyles(line, subtitles);
    note(styles.Note());

    BurnJob job;
    job.input = inputPath;
    job.subtitles = subtitles;
    job.output = outputPath;
    job.subtitleOptions = SubtitleOptionsFrom(line);
    job.subtitleOptions.styled = styles.styled;
    job.encoder = encoder;
    job.span = span;
    job.showProgress = !quiet;
    job.keepAudio = !line.Has("no-audio");
    job.opening = InputOpeningFrom(line);
    job.pluginThreads = pluginThreads;
    // "-" means the standard input here, but stat would look for a file of that name, so it is
    // ruled out before the names are compared. The comparison goes by file, so INPUT given as
    // movie.mkv and SUBTITLES as ./movie.mkv count as the same.
    job.subtitlesAreInput = inputPath != "-" && NameTheSameFile(inputPath, subtitles);
    job.keepBurntTrack = line.Has("keep-burnt-track");
    job.smart = line.Has("smart");
    // A non-empty reason rules out copying: groups without subtitles can be copied only when
    // nothing else draws into them.
    if (line.Has("plugin")) job.notSmart = "another plug-in may draw into any frame";
    // Worked out for --smart alone; without it the field keeps its default.
    if (job.smart) job.timing = TimingOf(PluginOptionsWithTiming(line));
    // Declared outside the callback so that the plug-in stays alive while RunBurn uses the chains
    // returned from it. A second call of the callback would destroy the first plug-in, and its
    // chains must no longer be in use by then.
    std::unique_ptr<CommandPlugin> plugin;
    job.plugin = [&](const std::string& path, const VideoFormat& format, int copies) {
        plugin = std::make_unique<CommandPlugin>(line, path, format, copies, styles);
        // Passed on after the constructor has succeeded: a plug-in that throws while being created
        // leaves no notes.
        for (const std::string& text : plugin->notes()) note(text);
        return plugin->chains();
    };
    job.note = note;
    job.warn = warn;
    // `output` belongs to RunBurnCommand, so what RunBurn puts there survives an exception and can
    // still be finished or dropped by FinishBurn.
    RunBurn(job, report, output);
    return 0;
}

// The value of --report as typed, for a command line that may not parse,
// and the index of the argument that holds it (0 when there is none).
std::string ReportPathIn(int argc, char** argv, int* at) {
    const std::string flag = "--report";
    *at = 0;
    // The first --report wins, in either spelling, and the search ends at "--", after which
    // arguments are names and not options.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        // A --report at the very end has no value to take. It matches neither test and the result
        // stays empty; the real parser deals with it.
        if (arg == flag && i + 1 < argc) {
            *at = i + 1;
            return argv[i + 1];
        }
        // Compares nine characters, "--report=", so a longer option name that merely begins with
        // --report does not match. From "--report=out.json" the rest after those nine is
        // "out.json".
        if (arg.compare(0, flag.size() + 1, flag + "=") == 0) {
            *at = i;
            return arg.substr(flag.size() + 1);
        }
    }
    return "";
}

// `path` with its directory resolved, for names of files that may not
// exist yet.
std::string ResolvedName(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Only the directory goes through realpath, which fails on a path that does not exist. For
    // "out/ep1.mkv" it is "out/", for a bare "ep1.mkv" it is ".", the current directory.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    // With no such directory the name comes back as typed, so two spellings of it then compare as
    // different.
    if (!realpath(dir.c_str(), resolved)) return path;
    // The result is for comparing, not for showing: "/a.srt" becomes "//a.srt", in the same way
    // for both names compared.
    return std::string(resolved) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The name `path` reaches through its symbolic links, each read relative
// to the link's own directory: a link to a file not made yet names the file
// that writing through it would make.
std::string FinalName(std::string path) {
    // Ends the walk when links point at each other in a circle; the name reached by then is used.
    constexpr int kMostLinks = 16;
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat st;
        // lstat looks at the link itself where stat would follow it. The walk ends at the first
        // name that is no link or does not exist, which for a new output is the normal case.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        // readlink writes no terminating zero, so one byte is kept free for the one set below.
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = '\0';
        const size_t slash = path.rfind('/');
        // "out/a.mkv" linking to "b.mkv" gives "out/b.mkv". An absolute target replaces the whole
        // path, and a link named without a directory gives the target as it stands.
        path = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                              : path.substr(0, slash + 1) + target;
    }
    return ResolvedName(path);
}

// Whether two names reach one file: the same inode when both exist, else
// the same name in the same directory once links are followed.
bool NameTheSameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    // stat follows links, so a link and its target already match here by inode. Inode numbers are
    // unique within one device, hence the test of both fields; hard links match as well.
    const bool haveFirst = stat(a.c_str(), &first) == 0;
    const bool haveSecond = stat(b.c_str(), &second) == 0;
    if (haveFirst && haveSecond)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // When one name exists and the other does not, they cannot be one file. Names are compared
    // when neither can be reached, as for an output not made yet.
    return haveFirst == haveSecond && FinalName(a) == FinalName(b);
}

// The argument other than the report's own that names the report's file
// (the input, the subtitles, the output...), which the report would
// replace; null when there is none.
const char* ArgumentNamingTheReport(int argc, char** argv, const std::string& reportPath,
                                    int reportAt) {
    // Goes through the raw arguments, so option values such as a --plugin path are covered as well
    // as the positionals. The report's own argument is left out, since it would match itself. The
    // pointer returned points into argv and needs no freeing.
    for (int i = 1; i < argc; ++i) {
        if (i != reportAt && argv[i][0] != '\0' && NameTheSameFile(argv[i], reportPath))
            return argv[i];
    }
    return nullptr;
}
}  // namespace

// Finds the report's path, runs Burn with its exceptions caught, then hands outcome, output and
// report to FinishBurn. The report and the output are owned here, outside the callback, so both
// are at hand whichever way Burn ends.
int RunBurnCommand(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    BurnReport report;
    int reportAt = 0;
    // Read from the raw arguments, before parsing, so that a command line the parser refuses can
    // still leave a report.
    std::string reportPath = ReportPathIn(argc, argv, &reportAt);
    if (!reportPath.empty()) {
        // Must come before anything is written: with --report movie.srt, the subtitles of the same
        // run would be overwritten. It returns directly, so no report is written in this case.
        if (const char* named = ArgumentNamingTheReport(argc, argv, reportPath, reportAt)) {
            std::fprintf(stderr,
                         "subburn burn: the report '%s' would replace '%s' of the same run; "
                         "choose another report name\n",
                         reportPath.c_str(), named);
            return 2;
        }
    }
    std::unique_ptr<TemporaryOutput> output;
    RunOutcome outcome = RunCommandCaught("burn", argc, argv, kBurnOptions, PrintBurnHelp,
                                          [&](const CommandLine& line) {
                                              // Once the line has parsed, the parser's value
                                              // replaces the one found by the raw search.
                                              reportPath = line.Value("report");
                                              return Burn(line, report, output);
                                          });
    // Taken before FinishBurn, so the time spent finishing the output is not counted. The steady
    // clock keeps the figure right when the system time is changed during a long burn.
    const double runSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return FinishBurn(outcome, std::move(output), report, reportPath, runSeconds);
}
