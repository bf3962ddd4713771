// subburn burn INPUT SUBTITLES OUTPUT [PLUGIN-OPTIONS...] [--host-options]

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

#include "host/burn_pipeline.h"
#include "host/cancellation.h"
#include "host/command_line.h"
#include "host/command_plugin.h"
#include "host/commands.h"
#include "host/plugin_arguments.h"
#include "host/prepared_subtitles.h"
#include "host/run_report.h"
#include "host/subtitle_check.h"

namespace {
// RunCommand gets this table and PrintBurnHelp prints it, so one entry serves both. An entry with
// a value name takes a value; one with nullptr there is a flag. The names must match the strings
// that the functions below ask the command line for.
const std::vector<HostOption> kBurnOptions = {
    {"plugin", "PATH", "frame-hook plug-in to load (default: the built libsubburn.so)"},
    {"charenc", "NAME",
     "encoding of 8-bit SUBTITLES, any name iconv knows (CP1251, KOI8-R, GB18030, ...); "
     "default: UTF-8 when valid, else detected"},
    {"allow-empty", nullptr, "go on when nothing of SUBTITLES would be drawn"},
    {"encoder", "NAME", "video encoder (default libx264; libvpx-vp9 for .webm)"},
    {"crf", "N", "constant quality for x264/x265/VP9-style encoders (default 20; VP9 31)"},
    {"preset", "NAME", "encoder preset, e.g. ultrafast ... veryslow (default medium)"},
    {"pix-fmt", "NAME", "pixel format to encode (default yuv420p for H.264 and VP9)"},
    {"format", "NAME", "container format (default: from OUTPUT's extension)"},
    {"no-audio", nullptr, "leave the audio out"},
    {"plugin-threads", "N",
     "threads running the plug-in side by side (default: by frame size); 1 runs decoding, the "
     "plug-in and encoding one after another on one thread"},
    {"quiet", nullptr, "no progress line and no summary"},
    {"verbose", nullptr, "print the plug-in's argument vector and its messages"},
    {"help", nullptr, "show this help"},
};

// Bounds what a user may ask for with --plugin-threads; the default picked by PluginThreadsFor
// stays at 2 or below.
constexpr int kMostPluginThreads = 16;

// The plug-in's work grows with the frame: one thread for each 720p-sized
// share of it, but one for every four cores at most (decoding and encoding
// keep the others busy). Two keep up with decoding even at 4K; each more
// holds another copy of the plug-in's frame-sized buffers.
int PluginThreadsFor(const VideoFormat& format) {
    constexpr int64_t kShare = 1280 * 720;
    constexpr int64_t kMostByDefault = 2;
    // Widened before the multiplication so that a huge frame size cannot overflow int.
    int64_t pixels = static_cast<int64_t>(format.width) * format.height;
    // Rounds up, so a started share counts as a whole one. 1920x1080 has 2073600 pixels, or 2.25
    // shares of 921600, which gives 3; with 16 cores byCores is 4, and the clamp then brings the
    // result down to 2.
    int64_t bySize = (pixels + kShare - 1) / kShare;
    // The integer division gives 0 below four cores, hence the floor of 1.
    int64_t byCores = std::max(1, av_cpu_count() / 4);
    return static_cast<int>(std::clamp<int64_t>(std::min(bySize, byCores), 1, kMostByDefault));
}

void PrintBurnHelp(FILE* out) {
    std::fprintf(out,
                 "usage: subburn burn INPUT SUBTITLES OUTPUT [PLUGIN-OPTIONS...] [OPTIONS...]\n\n"
                 "Burns the subtitles of SUBTITLES (.srt, .ssa or .ass, 8-bit or UTF-16LE)\n"
                 "into every frame of INPUT's first video stream and writes OUTPUT; audio\n"
                 "streams are copied (or re-encoded when OUTPUT's container cannot hold\n"
                 "them), other streams are left out. The container follows OUTPUT's\n"
                 "extension; by default the video is H.264 (VP9 for .webm) in 8-bit 4:2:0\n"
                 "at an even size, which every player plays.\n\n"
                 "options:\n");
    PrintHostOptions(out, kBurnOptions);
    std::fprintf(out, "\nplug-in options (single dash, passed to the plug-in as given):\n");
    PrintPluginOptions(out);
    std::fprintf(out,
                 "\nexamples:\n"
                 "  subburn burn movie.mkv movie.srt movie-subbed.mp4 -fr 255 -fg 230 -fb 0\n"
                 "  subburn burn -fh 30 -- -movie.mkv movie.srt out.mp4\n"
                 "    (%s; the options come before it)\n",
                 kDashNameHint);
}

EncoderSettings EncoderSettingsFrom(const CommandLine& line) {
    EncoderSettings settings;
    settings.encoder = line.Value("encoder", settings.encoder);
    // -1 stands for "not given" and leaves the quality to the encoder setup. A typed -1 looks the
    // same, so the next check asks Has as well before it refuses a negative number.
    settings.crf = line.IntValue("crf", -1);
    if (line.Has("crf") && settings.crf < 0) throw UsageError("--crf must be 0 or more");
    settings.preset = line.Value("preset");
    settings.pixelFormat = line.Value("pix-fmt");
    settings.container = line.Value("format");
    return settings;
}

// Checks the arguments first, then the plug-in and the subtitles, and opens the input after that,
// so a mistake in the command line shows before any media is read. The output is not touched until
// BurnVideo. Errors leave as exceptions; the return value is 0 for each burn that completes.
int Burn(const CommandLine& line) {
    if (line.positionals.size() != 3)
        throw UsageError(std::string("burn needs INPUT, SUBTITLES and OUTPUT (see subburn burn "
                                     "--help; ") +
                         kDashNameHint + ")");
    const std::string& inputPath = line.positionals[0];
    const std::string& subtitles = line.positionals[1];
    const std::string& outputPath = line.positionals[2];
    bool quiet = line.Has("quiet");
    bool verbose = line.Has("verbose");
    if (verbose) av_log_set_level(AV_LOG_WARNING);
    EncoderSettings encoder = EncoderSettingsFrom(line);
    // 0, typed or by default, means that the number is chosen from the frame size once the input
    // is open.
    int pluginThreads = line.IntValue("plugin-threads", 0);
    if (pluginThreads < 0 || pluginThreads > kMostPluginThreads)
        throw UsageError("--plugin-threads must be between 0 and " +
                         std::to_string(kMostPluginThreads));

    CommandPlugin::CheckBeforeInput(line);
    const PreparedSubtitles prepared(subtitles, SubtitleOptionsFrom(line));
    // Installed before the input is opened and, being declared earlier, destroyed after the input
    // and the plug-in, so signals are caught for as long as either exists.
    CancellationScope cancellation;
    InputVideo input(inputPath);
    // Taken before 0 is replaced below. A typed 1 turns overlapping stages off, while a 1 that
    // PluginThreadsFor arrives at for a small frame or few cores leaves them on.
    const bool inTurn = pluginThreads == 1;
    if (pluginThreads == 0) pluginThreads = PluginThreadsFor(input.videoFormat());
    CommandPlugin plugin(line, prepared.pluginPath(), input.videoFormat(), pluginThreads);

    BurnSettings settings;
    settings.output = outputPath;
    // The two files this burn reads, which BurnVideo passes on to the temporary output along with
    // the output name.
    settings.protectedFiles = {inputPath, subtitles};
    settings.encoder = encoder;
    settings.showProgress = !quiet;
    settings.keepAudio = !line.Has("no-audio");
    settings.overlapStages = !inTurn;
    BurnResult result = BurnVideo(input, plugin.chains(), settings, PrintWarning);
    if (input.damagedPackets() > 0)
        PrintWarning(std::to_string(input.damagedPackets()) + " damaged video packets of '" +
                     inputPath + "' were skipped");
    // Needs the frame count of the finished burn, so it can run no earlier. It stays a warning:
    // the output is in place by now and the command still succeeds.
    if (input.EndedEarly(result.frames))
        PrintWarning("'" + inputPath + "' ended early, as a truncated or damaged file does: " +
                     std::to_string(result.frames) + " of about " +
                     std::to_string(input.expectedFrames()) + " frames burnt");
    if (!quiet)
        std::fprintf(stderr, "subburn: wrote '%s': %lld frames in %.1f s (%.1f fps)\n",
                     outputPath.c_str(), static_cast<long long>(result.frames), result.seconds,
                     result.seconds > 0 ? result.frames / result.seconds : 0.0);
    return 0;
}
}  // namespace

int RunBurnCommand(int argc, char** argv) {
    return RunCommand("burn", argc, argv, kBurnOptions, PrintBurnHelp, Burn);
}
