// subburn preview INPUT SUBTITLES --at TIME OUTPUT.png|.jpg [PLUGIN-OPTIONS...]

#include <cstdio>

#include "host/cli/box_option.h"
#include "host/cli/command_line.h"
#include "host/cli/command_plugin.h"
#include "host/cli/command_run.h"
#include "host/cli/commands.h"
#include "host/cli/plugin_arguments.h"
#include "host/cli/plugin_option_help.h"
#include "host/cli/subtitle_options_line.h"
#include "host/cli/timing_options.h"
#include "host/media/frame_at_time.h"
#include "host/media/frame_fitter.h"
#include "host/media/picture_writer.h"
#include "host/run/cancellation.h"
#include "host/run/run_report.h"
#include "host/run/time_text.h"
#include "host/subtitles/prepared_subtitles.h"
#include "host/subtitles/subtitle_check.h"

namespace {
const std::vector<HostOption> kPreviewOptions = WithTimingOptions({
    {"at", "TIME",
     "time of the frame: seconds (12.5), H:MM:SS.mmm (or ,mmm), 1500ms or 1.5s; required"},
    {"plugin", "PATH", "frame-hook plug-in to load (default: the built libsubburn.so)"},
    kStylesOption,
    kFontsDirOption,
    kBoxOption,
    kForcedOnlyOption,
    {"charenc", "NAME",
     "encoding of 8-bit SUBTITLES, any name iconv knows (CP1251, KOI8-R, GB18030, ...); "
     "default: UTF-8 when valid, else detected"},
    {"allow-empty", nullptr, "go on when nothing of SUBTITLES would be drawn"},
    {"track", "CHOICE",
     "subtitle track when SUBTITLES is a media file: N, lang=CODE, title=TEXT or forced"},
    {"quiet", nullptr, "print nothing on success"},
    {"verbose", nullptr, "print the plug-in's argument vector and its messages"},
    {"hdr-white", "NITS",
     "on PQ and HLG video, the brightness subtitle white is drawn at (default 203, "
     "reference white)"},
    {"help", nullptr, "show this help"},
});

void PrintPreviewHelp(FILE* out) {
    std::fprintf(out,
                 "usage: subburn preview INPUT SUBTITLES --at TIME OUTPUT.png|.jpg "
                 "[PLUGIN-OPTIONS...]\n\n"
                 "Writes the frame of INPUT shown at TIME, with its subtitle burnt in, as a\n"
                 "PNG or JPEG picture (by OUTPUT's extension): the quick way to check size\n"
                 "and position before a burn. INPUT may be - for a pipe, which is decoded\n"
                 "from its start up to TIME.\n"
                 "The plug-in options are those of subburn burn.\n\n"
                 "options:\n");
    PrintHostOptions(out, kPreviewOptions);
    std::fprintf(out, "\nplug-in options (single dash, passed to the plug-in as given):\n");
    PrintPluginOptions(out);
    std::fprintf(out,
                 "\nexamples:\n"
                 "  subburn preview movie.mkv movie.srt --at 0:01:23 check.png -fh 28\n"
                 "  subburn preview --at 83 -- -movie.mkv movie.srt check.png\n"
                 "    (%s; the options come before it)\n",
                 kDashNameHint);
}

int Preview(const CommandLine& line) {
    if (const std::string mixUp = PositionalMixUp("preview", line.positionals); !mixUp.empty())
        throw UsageError(mixUp);
    if (line.positionals.size() != 3)
        throw UsageError(std::string("preview needs INPUT, SUBTITLES and OUTPUT.png (see subburn "
                                     "preview --help; ") +
                         kDashNameHint + ")");
    if (!line.Has("at")) throw UsageError("preview needs --at TIME");
    const std::string& inputPath = line.positionals[0];
    const std::string& subtitles = line.positionals[1];
    const std::string& outputPath = line.positionals[2];
    int64_t timeUs = ParseTimeText(line.Value("at"));
    CheckPictureName(outputPath);

    CommandPlugin::CheckBeforeInput(line, PrintWarning);
    const StylesChoice styles = ChooseStyles(line, subtitles);
    if (!line.Has("quiet")) PrintNote(styles.Note());
    SubtitleOptions subtitleOptions = SubtitleOptionsFrom(line);
    subtitleOptions.styled = styles.styled;
    const PreparedSubtitles prepared(subtitles, subtitleOptions);
    CancellationScope cancellation;
    InputVideo input(inputPath);
    CommandPlugin plugin(line, prepared.pluginPath(), input.videoFormat(), 1, styles);
    if (!line.Has("quiet"))
        for (const std::string& text : plugin.notes()) PrintNote(text);

    int64_t frameTimeUs = 0;
    FramePtr frame = DecodeFrameAt(input, timeUs, &frameTimeUs);
    FrameFitter fitter(input.videoFormat(), PrintWarning);
    AVFrame* upright = fitter.Fit(input.Upright(frame.get()), frameTimeUs);
    plugin.chain().Process(upright, frameTimeUs);
    ThrowIfCancelled();
    WritePicture(upright, outputPath, {inputPath, subtitles});
    if (!line.Has("quiet"))
        std::fprintf(stderr, "subburn: wrote '%s': the frame at %s\n", outputPath.c_str(),
                     FormatTimeUs(frameTimeUs).c_str());
    return 0;
}
}  // namespace

int RunPreviewCommand(int argc, char** argv) {
    return RunCommand("preview", argc, argv, kPreviewOptions, PrintPreviewHelp, Preview);
}
