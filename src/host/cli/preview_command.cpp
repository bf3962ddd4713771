// subburn preview INPUT SUBTITLES --at TIME OUTPUT.png|.jpg [PLUGIN-OPTIONS...]
// subburn preview INPUT SUBTITLES --sheet SHEET.png [--every N] [PLUGIN-OPTIONS...]

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/image_set.h"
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
#include "host/media/contact_sheet.h"
#include "host/media/frame_at_time.h"
#include "host/media/frame_fitter.h"
#include "host/media/picture_writer.h"
#include "host/run/cancellation.h"
#include "host/run/host_error.h"
#include "host/run/run_report.h"
#include "host/run/time_text.h"
#include "host/subtitles/prepared_subtitles.h"
#include "host/subtitles/subtitle_check.h"

namespace {
// The same table goes to RunCommand and to PrintPreviewHelp, so an option added here also shows up
// in the help.
const std::vector<HostOption> kPreviewOptions = WithTimingOptions({
    {"at", "TIME",
     "time of the frame: seconds (12.5), H:MM:SS.mmm (or ,mmm), 1500ms or 1.5s; required "
     "unless --sheet"},
    {"sheet", "SHEET.png",
     "instead of one frame, a contact sheet: a thumbnail of the middle of each cue, with its "
     "time, in a grid (PNG or JPEG)"},
    {"every", "N", "with --sheet, a thumbnail of every N-th cue only (default 1)"},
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
                 "[PLUGIN-OPTIONS...]\n"
                 "       subburn preview INPUT SUBTITLES --sheet SHEET.png [--every N] "
                 "[PLUGIN-OPTIONS...]\n\n"
                 "Writes the frame of INPUT shown at TIME, with its subtitle burnt in, as a\n"
                 "PNG or JPEG picture (by OUTPUT's extension): the quick way to check size\n"
                 "and position before a burn. INPUT may be - for a pipe, which is decoded\n"
                 "from its start up to TIME.\n"
                 "With --sheet it writes one thumbnail per cue instead, each the frame at the\n"
                 "middle of its cue with that time beneath, so that a whole file's signs and\n"
                 "styles can be checked before a long burn; only those frames are decoded.\n"
                 "The plug-in options are those of subburn burn.\n\n"
                 "options:\n");
    // The host's own options come first, then the plug-in's rows, which take a single dash.
    PrintHostOptions(out, kPreviewOptions);
    std::fprintf(out, "\nplug-in options (single dash, passed to the plug-in as given):\n");
    PrintPluginOptions(out);
    std::fprintf(out,
                 "\nexamples:\n"
                 "  subburn preview movie.mkv movie.srt --at 0:01:23 check.png -fh 28\n"
                 "  subburn preview movie.mkv movie.ass --sheet sheet.png --every 10\n"
                 "  subburn preview --at 83 -- -movie.mkv movie.srt check.png\n"
                 "    (%s; the options come before it)\n",
                 kDashNameHint);
}

// The times a contact sheet shows: the middle of every `every`-th cue's
// span on the video (the start of an image that shows until replaced), in
// order and each once.
std::vector<int64_t> SheetTimesUs(std::vector<VisibleTimes::Span> spans, int every) {
    // Spans sort by start, then by end, so the step below counts cues in time order and not in
    // file order. `spans` is a copy, and the caller's vector keeps its order.
    std::stable_sort(spans.begin(), spans.end());
    std::vector<int64_t> times;
    // Takes the first span and then each one `every` further on: of five spans with a step of 2,
    // those at 0, 2 and 4. The step must be at least 1, which TargetOf makes sure of.
    for (size_t i = 0; i < spans.size(); i += static_cast<size_t>(every)) {
        const auto [start, last] = spans[i];
        // Spans are in milliseconds and the result in microseconds: 1000 to 3000 gives 2000 ms, so
        // 2000000. An open end has no middle. Halving the difference avoids adding two large
        // times.
        const int64_t timeUs = (last == kOpenEnd ? start : start + (last - start) / 2) * 1000;
        if (times.empty() || times.back() != timeUs) times.push_back(timeUs);
    }
    return times;
}

// What preview draws: the one frame at --at, or the thumbnails of a sheet.
struct PreviewTarget {
    // The value of --sheet or the third positional, depending on the mode.
    std::string path;
    bool sheet = false;
    int64_t timeUs = 0;  // --at
    int every = 1;       // --every
};

// Settles the mode and rejects contradictory options before a file is opened. Preview reads its
// positionals by index afterwards and relies on the count checked here.
PreviewTarget TargetOf(const CommandLine& line) {
    PreviewTarget target;
    target.sheet = line.Has("sheet");
    // In sheet mode the picture's name is the option's value, so only INPUT and SUBTITLES remain
    // as positionals.
    const size_t wanted = target.sheet ? 2 : 3;
    if (line.positionals.size() != wanted)
        throw UsageError(std::string(target.sheet
                                         ? "preview --sheet needs INPUT and SUBTITLES"
                                         : "preview needs INPUT, SUBTITLES and OUTPUT.png") +
                         " (see subburn preview --help; " + kDashNameHint + ")");
    if (target.sheet && line.Has("at")) throw UsageError("--sheet and --at exclude each other");
    if (!target.sheet && !line.Has("at")) throw UsageError("preview needs --at TIME or --sheet");
    if (!target.sheet && line.Has("every")) throw UsageError("--every needs --sheet");
    // This runs after the count check, so the first positional is known to exist.
    if (target.sheet && line.positionals[0] == "-")
        throw UsageError("--sheet seeks to each cue: INPUT cannot be a pipe");
    target.path = target.sheet ? line.Value("sheet") : line.positionals[2];
    if (line.Has("at")) target.timeUs = ParseTimeText(line.Value("at"));
    target.every = line.IntValue("every", 1);
    // A step of 0 would keep the loop in SheetTimesUs on the same span for ever.
    if (target.every < 1) throw UsageError("--every needs a whole number of cues from 1 on");
    CheckPictureName(target.path);
    return target;
}

// The frame shown at `timeUs` as the burn draws it; `frameTimeUs` gets the
// frame's own time. `spans`: when the cues show on the video.
FramePtr BurntFrameAt(InputVideo& input, FrameFitter& fitter, CommandPlugin& plugin, int64_t timeUs,
                      const std::vector<VisibleTimes::Span>& spans, int64_t* frameTimeUs) {
    // Must come first: it fills in *frameTimeUs, which the fitting, the replay and the final
    // drawing all use.
    FramePtr frame = DecodeFrameAt(input, timeUs, frameTimeUs);
    FramePtr upright = MakeFrame();
    // `upright` takes its own reference to the fitted picture, so it can be returned after `frame`
    // is gone. A failed allocation and a failed reference are reported alike.
    if (!upright ||
        av_frame_ref(upright.get(), fitter.Fit(input.Upright(frame.get()), *frameTimeUs)) < 0)
        throw HostError("out of memory");
    // Runs the chain over the earlier times first, on copies that are dropped, so that only what
    // the chain itself keeps carries over to the real frame. The spans are in milliseconds, hence
    // the division here and the multiplication below.
    for (int64_t ms : VisibleTimes::ArrivalsBefore(spans, *frameTimeUs / 1000)) {
        FramePtr scratch(av_frame_clone(upright.get()));
        // A clone shares its pixel buffers with `upright`. Making it writable gives it buffers of
        // its own; without that, earlier cues would be drawn into the picture that is returned.
        if (!scratch || av_frame_make_writable(scratch.get()) < 0) throw HostError("out of memory");
        plugin.chain().Process(scratch.get(), ms * 1000);
    }
    plugin.chain().Process(upright.get(), *frameTimeUs);
    // In sheet mode this is reached once per thumbnail, so a cancelled run stops between
    // thumbnails and before the picture is written.
    ThrowIfCancelled();
    return upright;
}

// The cues' times within the video; HostError when none is, or when there
// are more than a sheet holds.
std::vector<int64_t> SheetTimesWithin(const InputVideo& input,
                                      const std::vector<VisibleTimes::Span>& spans,
                                      const CommandLine& line, int every) {
    std::vector<int64_t> times = SheetTimesUs(spans, every);
    const int64_t durationUs = input.durationUs();
    if (durationUs > 0)
        times.erase(std::lower_bound(times.begin(), times.end(), durationUs), times.end());
    // Throwing here also means the caller gets at least one time, which it needs to have a sheet
    // to write.
    if (times.empty())
        throw HostError("no cue of '" + line.positionals[1] + "' shows within '" + input.path() +
                        "'");
    if (times.size() > static_cast<size_t>(ContactSheet::kMostThumbnails)) {
        // Works back to a step that should fit. The times were already thinned, so their number is
        // multiplied by the current step and the division rounds up. If a sheet held 100, 150
        // times at a step of 2 would give (300 + 99) / 100 = 3.
        const size_t enough =
            (times.size() * static_cast<size_t>(every) + ContactSheet::kMostThumbnails - 1) /
            ContactSheet::kMostThumbnails;
        throw UsageError("a sheet holds at most " + std::to_string(ContactSheet::kMostThumbnails) +
                         " thumbnails, and " + std::to_string(times.size()) +
                         " cues would show: add --every " + std::to_string(enough));
    }
    return times;
}

int Preview(const CommandLine& given) {
    // Looks for mixed-up arguments before TargetOf counts them, so this message takes precedence
    // over the one about missing arguments.
    if (const std::string mixUp = PositionalMixUp("preview", given.positionals); !mixUp.empty())
        throw UsageError(mixUp);
    const PreviewTarget target = TargetOf(given);
    const std::string& inputPath = given.positionals[0];
    const std::string& subtitles = given.positionals[1];
    // `given` served for the target and the two paths; the steps from here on read their options
    // from `line`.
    const CommandLine line = WithForcedTrack(given, subtitles);

    // Comes before the subtitles are prepared and the input is opened, so a problem that throws
    // here ends the run early.
    CommandPlugin::CheckBeforeInput(line, PrintWarning);
    const StylesChoice styles = ChooseStyles(line, subtitles);
    if (!line.Has("quiet")) PrintNote(styles.Note());
    SubtitleOptions subtitleOptions = SubtitleOptionsFrom(line);
    // The same choice of styles goes to the subtitle preparation and to the plug-in, so that both
    // work in the same mode.
    subtitleOptions.styled = styles.styled;
    const PreparedSubtitles prepared(subtitles, subtitleOptions);
    CancellationScope cancellation;
    InputVideo input(inputPath, InputOpeningFrom(line));
    // The plug-in gets the prepared path and not the name the user typed. `prepared` is declared
    // earlier and so outlives the plug-in.
    CommandPlugin plugin(line, prepared.pluginPath(), input.videoFormat(), 1, styles);
    if (!line.Has("quiet"))
        for (const std::string& text : plugin.notes()) PrintNote(text);
    FrameFitter fitter(input.videoFormat(), PrintWarning);

    // When cues show on the video, with the timing options taken into account. Both modes use
    // these spans for the replay in BurntFrameAt, and a sheet also takes its times from them.
    const std::vector<VisibleTimes::Span> spans =
        prepared.drawnSpans(TimingOf(PluginOptionsWithTiming(line)));
    int64_t frameTimeUs = 0;
    if (!target.sheet) {
        // Afterwards frameTimeUs holds the time of the frame found, and that is what the closing
        // message reports, not the time asked for.
        FramePtr burnt = BurntFrameAt(input, fitter, plugin, target.timeUs, spans, &frameTimeUs);
        WritePicture(burnt.get(), target.path, {inputPath, subtitles});
        if (!line.Has("quiet"))
            std::fprintf(stderr, "subburn: wrote '%s': the frame at %s\n", target.path.c_str(),
                         FormatTimeUs(frameTimeUs).c_str());
        return 0;
    }
    const std::vector<int64_t> times = SheetTimesWithin(input, spans, line, target.every);
    std::unique_ptr<ContactSheet> sheet;
    int64_t firstFrameUs = 0;
    for (int64_t timeUs : times) {
        // One input, fitter and plug-in serve all thumbnails, and the replay in BurntFrameAt is
        // repeated for each of them.
        FramePtr burnt = BurntFrameAt(input, fitter, plugin, timeUs, spans, &frameTimeUs);
        // The sheet is made with the first burnt frame, because its size and pixel shape are known
        // only then. The number of thumbnails is already fixed by `times`.
        if (!sheet) {
            sheet = std::make_unique<ContactSheet>(static_cast<int>(times.size()), burnt->width,
                                                   burnt->height, burnt->sample_aspect_ratio);
            firstFrameUs = frameTimeUs;
        }
        sheet->Add(burnt.get(), frameTimeUs);
    }
    // `sheet` is set here: SheetTimesWithin throws rather than return an empty list, so the loop
    // ran at least once.
    WritePicture(sheet->picture(), target.path, {inputPath, subtitles});
    // The times of the frames shown, as the thumbnails are labelled.
    const std::string shown = times.size() == 1 ? "1 thumbnail, at " + FormatTimeUs(firstFrameUs)
                                                : std::to_string(times.size()) + " thumbnails, " +
                                                      FormatTimeUs(firstFrameUs) + " to " +
                                                      FormatTimeUs(frameTimeUs);
    // --quiet silences this message only; the picture has been written by now.
    if (!line.Has("quiet"))
        std::fprintf(stderr, "subburn: wrote '%s': %s\n", target.path.c_str(), shown.c_str());
    return 0;
}
}  // namespace

// Passes the option table, the help printer and Preview itself to RunCommand, and its result
// becomes the command's status.
int RunPreviewCommand(int argc, char** argv) {
    return RunCommand("preview", argc, argv, kPreviewOptions, PrintPreviewHelp, Preview);
}
