#include "host/pipeline/burn_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

#include "host/media/ffmpeg_handles.h"
#include "host/media/input_video.h"
#include "host/pipeline/burn_pipeline.h"
#include "host/run/cancellation.h"
#include "host/run/host_error.h"
#include "host/run/time_text.h"
#include "host/smart/smart_fallback.h"
#include "host/smart/smart_splice.h"
#include "host/subtitles/visible_times.h"

namespace {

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

// A segment's instances first draw, on a blank frame, the moments before its
// start at which the cues it opens with came, so that its lines stand where
// a whole burn put them and the joined segments show none jumping.
void DrawArrivalsBefore(const std::vector<PluginChain*>& chains, const VideoFormat& format,
                        const std::vector<int64_t>& arrivals) {
    if (arrivals.empty()) return;
    FramePtr blank = MakeFrame();
    if (!blank) throw HostError("out of memory");
    blank->format = format.pixelFormat;
    blank->width = format.width;
    blank->height = format.height;
    if (av_frame_get_buffer(blank.get(), 0) < 0) throw HostError("out of memory");
    for (AVBufferRef* buffer : blank->buf)
        if (buffer) std::memset(buffer->data, 0, buffer->size);
    for (PluginChain* chain : chains)
        for (int64_t ms : arrivals) chain->Process(blank.get(), ms * 1000);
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

// The splice of a smart burn, or null (with a note why) when the burn is
// to be a full one.
std::unique_ptr<SmartSplice> PlanSmartBurn(const BurnJob& job, const InputVideo& input,
                                           bool directOutput, const VisibleTimes& visible) {
    std::string why = job.notSmart;
    std::unique_ptr<SmartSplice> splice;
    if (why.empty() && directOutput)
        why = "the output is a pipe or a device, which a full burn could not start over";
    else if (why.empty())
        splice = SmartSplice::For(input, job.output, visible, job.encoder, job.span, &why);
    if (!splice) job.note("burnt in full, not smart: '" + input.path() + "': " + why);
    if (splice)
        for (const std::string& text : splice->notes) job.note(text);
    return splice;
}

// The media file's track the subtitles were read from, into the report.
void ReportTrack(const SubtitleTrack& track, BurnReport& report) {
    report.trackNumber = track.number;
    report.trackCodec = track.codec;
    report.trackLanguage = track.language;
    report.trackTitle = track.title;
    report.trackEvents = track.events;
}

// What reading the input met: damaged packets and frames, an early end.
void WarnOfDamage(const BurnJob& job, const InputVideo& read, const BurnResult& result) {
    if (read.damagedPackets() > 0)
        job.warn(std::to_string(read.damagedPackets()) + " damaged video packets of '" + job.input +
                 "' were skipped");
    if (!result.stoppedAtSpanEnd && read.EndedEarly(result.frames))
        job.warn("'" + job.input + "' ended early, as a truncated or damaged file does: " +
                 std::to_string(result.frames) + " of about " +
                 std::to_string(read.expectedFrames()) + " frames burnt");
    else if (read.damagedFrames() > 0)
        job.warn("'" + job.input + "' is damaged at " + FormatTimeUs(read.firstDamagedUs()) + ": " +
                 std::to_string(read.damagedFrames()) +
                 (read.damagedFrames() == 1 ? " frame was" : " frames were") +
                 " decoded with errors and burnt as the decoder mended them");
}

// What the burn did, into the report; the closing summary to the user.
void Summarise(const BurnJob& job, const BurnResult& result, const SmartSplice* splice,
               BurnReport& report) {
    report.encoder = result.encoder;
    if (splice) {
        report.smart = true;
        report.copiedGops = result.copiedGops;
        report.reencodedGops = result.reencodedGops;
        report.reencodedShare = result.reencodedShare;
        report.scanSeconds = splice->scanSeconds;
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
    if (splice)
        std::snprintf(summary + std::strlen(summary), sizeof(summary) - std::strlen(summary),
                      "; %zu group%s of pictures copied, %zu encoded again (%.1f%% of the "
                      "frames); scan %.1f s, copy %.1f s, encode %.1f s",
                      result.copiedGops, result.copiedGops == 1 ? "" : "s", result.reencodedGops,
                      100 * result.reencodedShare, report.scanSeconds, report.copySeconds,
                      report.encodeSeconds);
    job.note("wrote '" + job.output + "': " + summary);
}

}  // namespace

void RunBurn(const BurnJob& job, BurnReport& report, std::unique_ptr<TemporaryOutput>& output) {
    SubtitleOptions subtitleOptions = job.subtitleOptions;
    subtitleOptions.warn = job.warn;
    subtitleOptions.note = job.note;
    const PreparedSubtitles prepared(job.subtitles, subtitleOptions);
    if (const LoadedTrack* loaded = prepared.track()) ReportTrack(loaded->track, report);
    CancellationScope cancellation;
    InputVideo input(job.input, job.opening);
    const bool inTurn = job.pluginThreads == 1;
    const int pluginThreads =
        job.pluginThreads == 0 ? PluginThreadsFor(input.videoFormat()) : job.pluginThreads;
    const std::vector<PluginChain*> chains =
        job.plugin(prepared.pluginPath(), input.videoFormat(), pluginThreads);

    if (job.span.startUs > 0)
        DrawArrivalsBefore(
            chains, input.videoFormat(),
            VisibleTimes::ArrivalsBefore(prepared.drawnSpans(job.timing), job.span.startUs / 1000));

    BurnSettings settings;
    settings.output = job.output;
    settings.encoder = job.encoder;
    settings.showProgress = job.showProgress;
    settings.keepAudio = job.keepAudio;
    settings.span = job.span;
    settings.overlapStages = !inTurn;
    settings.inform = job.note;
    settings.burnt.keep = job.keepBurntTrack;
    if (const LoadedTrack* loaded = prepared.track(); loaded && job.subtitlesAreInput)
        settings.burnt.streamIndex = loaded->track.streamIndex;
    output = std::make_unique<TemporaryOutput>(job.output,
                                               std::vector<std::string>{job.input, job.subtitles});
    std::unique_ptr<SmartSplice> splice;
    if (job.smart) {
        // The frames to burn are those whose times show a cue once the
        // plug-in has mapped them, as it does for every frame.
        const VisibleTimes visible = prepared.visibleTimes(job.timing);
        splice = PlanSmartBurn(job, input, output->direct(), visible);
        settings.splice = splice.get();
    }
    std::unique_ptr<InputVideo> again;
    BurnResult result;
    try {
        result = BurnVideo(input, chains, settings, *output, job.warn);
    } catch (const SmartFallback& e) {
        job.note("burnt in full, not smart: '" + job.input + "': " + e.what());
        settings.splice = nullptr;
        again = std::make_unique<InputVideo>(job.input, job.opening);
        result = BurnVideo(*again, chains, settings, *output, job.warn);
    }
    WarnOfDamage(job, again ? *again : input, result);
    Summarise(job, result, settings.splice, report);
}

bool IsFinishedOutput(const std::string& path, const std::string& reportPath) {
    struct stat st;
    return path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (ReportSaysFinished(reportPath, path) || OpensAsVideo(path));
}

bool HoldsOtherThanVideo(const std::string& path) {
    struct stat st;
    return path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
           !OpensAsVideo(path);
}

// The report is written first, beside the output and not yet in place, so that a report
// that cannot be written fails the run while the old output still stands;
// it is put in place after the output, so that a report that says "done"
// never stands beside an output that is not there.
int FinishBurn(RunOutcome outcome, std::unique_ptr<TemporaryOutput> output, BurnReport& report,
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
