// subburn burn INPUT SUBTITLES OUTPUT [PLUGIN-OPTIONS...] [--host-options]

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

extern "C" {
#include <libavutil/cpu.h>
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
#include "host/pipeline/burn_pipeline.h"
#include "host/pipeline/burn_report.h"
#include "host/run/cancellation.h"
#include "host/run/run_report.h"
#include "host/run/time_text.h"
#include "host/smart/smart_fallback.h"
#include "host/smart/smart_splice.h"
#include "host/subtitles/drawn_entries.h"
#include "host/subtitles/prepared_subtitles.h"
#include "host/subtitles/subtitle_check.h"

namespace {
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

constexpr int kMostPluginThreads = 16;

// The plug-in's work grows with the frame: one thread for each 720p-sized
// share of it, but one for every four cores at most (decoding and encoding
// keep the others busy). Two keep up with decoding even at 4K; each more
// holds another copy of the plug-in's frame-sized buffers.
int PluginThreadsFor(const VideoFormat& format) {
    constexpr int64_t kShare = 1280 * 720;
    constexpr int64_t kMostByDefault = 2;
    int64_t pixels = static_cast<int64_t>(format.width) * format.height;
    int64_t bySize = (pixels + kShare - 1) / kShare;
    int64_t byCores = std::max(1, av_cpu_count() / 4);
    return static_cast<int>(std::clamp<int64_t>(std::min(bySize, byCores), 1, kMostByDefault));
}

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
    settings.crf = line.IntValue("crf", -1);
    if (line.Has("crf") && settings.crf < 0) throw UsageError("--crf must be 0 or more");
    settings.preset = line.Value("preset");
    settings.pixelFormat = line.Value("pix-fmt");
    settings.container = line.Value("format");
    settings.quiet = line.Has("quiet");
    return settings;
}

TimeSpan SpanFrom(const CommandLine& line) {
    TimeSpan span;
    if (line.Has("start")) span.startUs = ParseTimeText(line.Value("start"));
    if (line.Has("duration")) {
        span.durationUs = ParseTimeText(line.Value("duration"));
        if (span.durationUs <= 0) throw UsageError("--duration must be longer than 0");
    }
    return span;
}

// Whether the report at `reportPath` (empty: none) says that a run
// finished `output`.
bool ReportSaysFinished(const std::string& reportPath, const std::string& output) {
    constexpr off_t kMostReportBytes = 1 << 20;
    struct stat st;
    if (reportPath.empty() || stat(reportPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMostReportBytes)
        return false;
    std::ifstream file(reportPath, std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return BurnReport::SaysFinished(json, output);
}

// FFmpeg's own complaints about a file that is no video are kept off the
// terminal: the answer is that the output is burnt again.
bool OpensAsVideo(const std::string& path) {
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    bool opens = true;
    try {
        InputVideo probe(path);
    } catch (const HostError&) {
        opens = false;
    }
    av_log_set_level(level);
    return opens;
}

// An output a rerun with --skip-existing leaves alone: a file that its
// report says a run finished, or that opens as media with a video stream.
// A file of no bytes or of garbage, as a crash or another program may
// leave, is burnt again.
bool IsFinishedOutput(const std::string& path, const std::string& reportPath) {
    struct stat st;
    return path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (ReportSaysFinished(reportPath, path) || OpensAsVideo(path));
}

// The splice of a smart burn, or null (with a note why) when the burn is
// to be a full one.
std::unique_ptr<SmartSplice> PlanSmartBurn(const CommandLine& line, const InputVideo& input,
                                           const std::string& output, bool directOutput,
                                           const VisibleTimes& visible,
                                           const EncoderSettings& encoder, const TimeSpan& span,
                                           const std::function<void(const std::string&)>& note) {
    std::string why;
    std::unique_ptr<SmartSplice> splice;
    if (line.Has("plugin"))
        why = "another plug-in may draw into any frame";
    else if (directOutput)
        why = "the output is a pipe or a device, which a full burn could not start over";
    else
        splice = SmartSplice::For(input, output, visible, encoder, span, &why);
    if (!splice) note("burnt in full, not smart: '" + input.path() + "': " + why);
    if (splice)
        for (const std::string& text : splice->notes) note(text);
    return splice;
}

bool NameTheSameFile(const std::string& a, const std::string& b);

// The track of INPUT itself that is burnt, when SUBTITLES names INPUT.
BurntTrack BurntTrackOf(const CommandLine& line, const PreparedSubtitles& prepared) {
    BurntTrack burnt;
    burnt.keep = line.Has("keep-burnt-track");
    const std::string& input = line.positionals[0];
    if (const LoadedTrack* loaded = prepared.track();
        loaded && input != "-" && NameTheSameFile(input, line.positionals[1]))
        burnt.streamIndex = loaded->track.streamIndex;
    return burnt;
}

// `output` receives the burnt output, uncommitted: the caller puts it in
// place once the report is written.
int Burn(const CommandLine& given, BurnReport& report, std::unique_ptr<TemporaryOutput>& output) {
    if (const std::string mixUp = PositionalMixUp("burn", given.positionals); !mixUp.empty())
        throw UsageError(mixUp);
    if (given.positionals.size() != 3)
        throw UsageError(std::string("burn needs INPUT, SUBTITLES and OUTPUT (see subburn burn "
                                     "--help; ") +
                         kDashNameHint + ")");
    const std::string& inputPath = given.positionals[0];
    const std::string& subtitles = given.positionals[1];
    const std::string& outputPath = given.positionals[2];
    if (inputPath == "-" && subtitles == "-")
        throw UsageError("INPUT and SUBTITLES cannot both be the standard input");
    if (outputPath == "-" && !given.Has("format"))
        throw UsageError("OUTPUT '-' (the standard output) needs --format, e.g. --format matroska");
    const CommandLine line = WithForcedTrack(given, subtitles);
    report.input = inputPath;
    report.subtitles = subtitles;
    report.output = outputPath;
    if (line.Has("report")) BurnReport::CheckWritable(line.Value("report"));
    bool quiet = line.Has("quiet");
    bool verbose = line.Has("verbose");
    if (verbose) av_log_set_level(AV_LOG_WARNING);
    EncoderSettings encoder = EncoderSettingsFrom(line);
    int pluginThreads = line.IntValue("plugin-threads", 0);
    if (pluginThreads < 0 || pluginThreads > kMostPluginThreads)
        throw UsageError("--plugin-threads must be between 0 and " +
                         std::to_string(kMostPluginThreads));
    report.encoder = encoder.encoder;
    TimeSpan span = SpanFrom(line);
    report.span = span;
    auto note = [&](const std::string& text) {
        if (!quiet) PrintNote(text);
        report.notes.push_back(text);
    };
    auto warn = [&](const std::string& text) {
        PrintWarning(text);
        report.warnings.push_back(text);
    };

    if (line.Has("skip-existing") && IsFinishedOutput(outputPath, line.Value("report"))) {
        report.skipped = true;
        report.reason = "the output exists (--skip-existing)";
        note("skipped '" + outputPath + "': it exists");
        return 0;
    }
    CommandPlugin::CheckBeforeInput(line, warn);
    const StylesChoice styles = ChooseStyles(line, subtitles);
    note(styles.Note());
    SubtitleOptions subtitleOptions = SubtitleOptionsFrom(line);
    subtitleOptions.warn = warn;
    subtitleOptions.note = note;
    const PreparedSubtitles prepared(subtitles, subtitleOptions);
    if (const LoadedTrack* loaded = prepared.track()) {
        report.trackNumber = loaded->track.number;
        report.trackCodec = loaded->track.codec;
        report.trackLanguage = loaded->track.language;
        report.trackTitle = loaded->track.title;
        report.trackEvents = loaded->track.events;
    }
    CancellationScope cancellation;
    InputVideo input(inputPath, InputOpeningFrom(line));
    const bool inTurn = pluginThreads == 1;
    if (pluginThreads == 0) pluginThreads = PluginThreadsFor(input.videoFormat());
    CommandPlugin plugin(line, prepared.pluginPath(), input.videoFormat(), pluginThreads, styles);
    for (const std::string& text : plugin.notes()) note(text);

    BurnSettings settings;
    settings.output = outputPath;
    settings.encoder = encoder;
    settings.showProgress = !quiet;
    settings.keepAudio = !line.Has("no-audio");
    settings.span = span;
    settings.overlapStages = !inTurn;
    settings.inform = note;
    settings.burnt = BurntTrackOf(line, prepared);
    output = std::make_unique<TemporaryOutput>(outputPath,
                                               std::vector<std::string>{inputPath, subtitles});
    std::unique_ptr<SmartSplice> splice;
    if (line.Has("smart")) {
        // The frames to burn are those whose times show a cue once the
        // plug-in has mapped them, as it does for every frame.
        const VisibleTimes visible = prepared.visibleTimes(TimingOf(PluginOptionsWithTiming(line)));
        splice =
            PlanSmartBurn(line, input, outputPath, output->direct(), visible, encoder, span, note);
        settings.splice = splice.get();
    }
    std::unique_ptr<InputVideo> again;
    BurnResult result;
    try {
        result = BurnVideo(input, plugin.chains(), settings, *output, warn);
    } catch (const SmartFallback& e) {
        note("burnt in full, not smart: '" + inputPath + "': " + e.what());
        settings.splice = nullptr;
        again = std::make_unique<InputVideo>(inputPath, InputOpeningFrom(line));
        result = BurnVideo(*again, plugin.chains(), settings, *output, warn);
    }
    const InputVideo& read = again ? *again : input;
    if (read.damagedPackets() > 0)
        warn(std::to_string(read.damagedPackets()) + " damaged video packets of '" + inputPath +
             "' were skipped");
    if (!result.stoppedAtSpanEnd && read.EndedEarly(result.frames))
        warn("'" + inputPath + "' ended early, as a truncated or damaged file does: " +
             std::to_string(result.frames) + " of about " + std::to_string(read.expectedFrames()) +
             " frames burnt");
    else if (read.damagedFrames() > 0)
        warn("'" + inputPath + "' is damaged at " + FormatTimeUs(read.firstDamagedUs()) + ": " +
             std::to_string(read.damagedFrames()) +
             (read.damagedFrames() == 1 ? " frame was" : " frames were") +
             " decoded with errors and burnt as the decoder mended them");
    report.encoder = result.encoder;
    if (settings.splice) {
        report.smart = true;
        report.copiedGops = result.copiedGops;
        report.reencodedGops = result.reencodedGops;
        report.reencodedShare = result.reencodedShare;
        report.scanSeconds = settings.splice->scanSeconds;
        report.encodeSeconds = result.encodeSeconds;
        report.copySeconds = std::max(0.0, result.seconds - result.encodeSeconds);
    }
    report.kept = result.keptStreams;
    report.dropped = result.droppedStreams;
    report.frames = result.frames;
    report.mediaSeconds = result.mediaUs / 1e6;
    report.burnSeconds = result.seconds;
    char summary[256];
    std::snprintf(summary, sizeof(summary), "%lld frames in %.1f s (%.1f fps)",
                  static_cast<long long>(result.frames), result.seconds,
                  result.seconds > 0 ? result.frames / result.seconds : 0.0);
    report.reason = "burnt";
    if (settings.splice)
        std::snprintf(summary + std::strlen(summary), sizeof(summary) - std::strlen(summary),
                      "; %zu groups of pictures copied, %zu encoded again (%.1f%% of the frames); "
                      "scan %.1f s, copy %.1f s, encode %.1f s",
                      result.copiedGops, result.reencodedGops, 100 * result.reencodedShare,
                      report.scanSeconds, report.copySeconds, report.encodeSeconds);
    note("wrote '" + outputPath + "': " + summary);
    return 0;
}

// The value of --report as typed, for a command line that may not parse,
// and the index of the argument that holds it (0 when there is none).
std::string ReportPathIn(int argc, char** argv, int* at) {
    const std::string flag = "--report";
    *at = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == flag && i + 1 < argc) {
            *at = i + 1;
            return argv[i + 1];
        }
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
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    if (!realpath(dir.c_str(), resolved)) return path;
    return std::string(resolved) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The name `path` reaches through its symbolic links, each read relative
// to the link's own directory: a link to a file not made yet names the file
// that writing through it would make.
std::string FinalName(std::string path) {
    constexpr int kMostLinks = 16;
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = '\0';
        const size_t slash = path.rfind('/');
        path = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                              : path.substr(0, slash + 1) + target;
    }
    return ResolvedName(path);
}

// Whether two names reach one file: the same inode when both exist, else
// the same name in the same directory once links are followed.
bool NameTheSameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    const bool haveFirst = stat(a.c_str(), &first) == 0;
    const bool haveSecond = stat(b.c_str(), &second) == 0;
    if (haveFirst && haveSecond)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return haveFirst == haveSecond && FinalName(a) == FinalName(b);
}

// The argument other than the report's own that names the report's file
// (the input, the subtitles, the output...), which the report would
// replace; null when there is none.
const char* ArgumentNamingTheReport(int argc, char** argv, const std::string& reportPath,
                                    int reportAt) {
    for (int i = 1; i < argc; ++i) {
        if (i != reportAt && argv[i][0] != '\0' && NameTheSameFile(argv[i], reportPath))
            return argv[i];
    }
    return nullptr;
}
// Puts a burnt output in place and writes the run's report. The report is
// written first, beside the output and not yet in place, so that a report
// that cannot be written fails the run while the old output still stands;
// it is put in place after the output, so that a report that says "done"
// never stands beside an output that is not there.
int FinishRun(RunOutcome outcome, std::unique_ptr<TemporaryOutput> output, BurnReport& report,
              const std::string& reportPath, double runSeconds) {
    const auto commitOutput = [&] {
        if (!output || outcome.status != 0) return;
        try {
            ThrowIfCancelled();
            output->Commit();
        } catch (const HostError& e) {
            std::fprintf(stderr, "subburn burn: %s\n", e.what());
            outcome = {CancelRequested() ? CancelExitStatus() : 1, e.what()};
        }
    };
    if (reportPath.empty()) {
        commitOutput();
        return outcome.status;
    }
    const auto fill = [&] {
        report.exitStatus = outcome.status;
        if (outcome.status != 0) report.reason = outcome.reason;
        report.runSeconds = runSeconds;
    };
    fill();
    try {
        TemporaryOutput reportFile(reportPath, {}, "report");
        report.WriteInto(reportFile, reportPath);
        const int before = outcome.status;
        commitOutput();
        if (outcome.status != before) {
            fill();
            report.WriteInto(reportFile, reportPath);
        }
        reportFile.Commit();
    } catch (const HostError& e) {
        std::fprintf(stderr, "subburn burn: %s\n", e.what());
        return outcome.status == 0 ? 1 : outcome.status;
    }
    return outcome.status;
}
}  // namespace

int RunBurnCommand(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    BurnReport report;
    int reportAt = 0;
    std::string reportPath = ReportPathIn(argc, argv, &reportAt);
    if (!reportPath.empty()) {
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
                                              reportPath = line.Value("report");
                                              return Burn(line, report, output);
                                          });
    const double runSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return FinishRun(outcome, std::move(output), report, reportPath, runSeconds);
}
