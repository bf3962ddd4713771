#include "host/pipeline/burn_pipeline.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "host/media/frame_source.h"
#include "host/media/output_video.h"
#include "host/pipeline/stage_threads.h"
#include "host/run/cancellation.h"
#include "host/run/host_error.h"
#include "host/run/progress_line.h"
#include "host/run/time_text.h"
#include "host/smart/splice_route.h"
#include "host/smart/spliced_video.h"

namespace {
// Where the frames of a burn lie, for the progress line and the length of
// what was burnt.
struct BurnTimeline {
    int64_t startUs = 0;   // of the span burnt, from the input's start
    int64_t lengthUs = 0;  // of the span, 0 when unknown
    int64_t frameUs = 0;   // one frame's duration, 0 when unknown
};

// The encoding stage: the packets of the other streams into the output as
// they are, then the frame into the video encoder; keeps the progress line
// and passes on what the decoding stage noticed about the frame.
class EncodeStage {
  public:
    using Note = std::function<void(const std::string&)>;
    EncodeStage(OutputVideo& output, SplicedVideo* spliced, ProgressLine& progress,
                const BurnTimeline& timeline, Note note)
        : output_(output),
          spliced_(spliced),
          progress_(progress),
          timeline_(timeline),
          note_(std::move(note)) {}

    void Write(BurnItem& item) {
        for (PacketPtr& packet : item.packets) {
            if (spliced_ && spliced_->TakesCopy(packet.get())) {
                const int64_t timeUs = spliced_->TimeUs(packet.get());
                spliced_->WriteCopy(packet.get());
                Count(timeUs);
            } else {
                output_.WriteInputPacket(packet.get());
            }
        }
        for (const std::string& text : item.notes) note_(text);
        if (!item.frame) return;
        if (spliced_)
            spliced_->WriteFrame(item.frame.get());
        else
            output_.WriteVideo(item.frame.get());
        Count(item.timeUs);
    }
    int64_t frames() const { return frames_; }
    // From the first frame's start to the last one's end.
    int64_t mediaUs() const { return frames_ == 0 ? 0 : lastUs_ - firstUs_ + timeline_.frameUs; }

  private:
    void Count(int64_t timeUs) {
        if (frames_++ == 0) firstUs_ = timeUs;
        lastUs_ = std::max(lastUs_, timeUs);
        progress_.Update(frames_, timeUs - timeline_.startUs, timeline_.lengthUs);
    }

    OutputVideo& output_;
    SplicedVideo* spliced_;
    ProgressLine& progress_;
    BurnTimeline timeline_;
    Note note_;
    int64_t frames_ = 0;
    int64_t firstUs_ = 0;
    int64_t lastUs_ = INT64_MIN;
};

// Every item through decoding, the plug-in and encoding in turn, on the
// calling thread.
void RunInTurn(FrameSource& source, PluginChain& chain, EncodeStage& encode) {
    BurnItem item;
    while (source.Next(&item)) {
        if (item.frame) chain.Process(item.frame.get(), item.timeUs);
        encode.Write(item);
        ThrowIfCancelled();
    }
}

// Decoding and the plug-in on threads of their own, encoding here.
void RunOverlapped(FrameSource& source, const std::vector<PluginChain*>& chains,
                   EncodeStage& encode) {
    StageThreads stages(source, chains);
    BurnItem item;
    while (stages.Next(&item)) {
        encode.Write(item);
        ThrowIfCancelled();
    }
    stages.Finish();
}

// The filter of a segment burn, with the input positioned shortly before
// the span so that decoding starts at the keyframe before it; null for a
// whole burn. Streams that cannot seek (pipes) are read from the start.
std::unique_ptr<SpanFilter> OpenSpan(InputVideo& input, const BurnSettings& settings) {
    if (settings.span.whole()) return nullptr;
    // Seeking finds keyframes by decoding time, which runs ahead of the
    // presentation time by the decoder's reordering delay: the margin keeps
    // the frames just before the keyframe that the span may need.
    constexpr int64_t kSeekMarginUs = 3 * 1000000;
    // A smart burn reads from the start, as its plan counts packets from
    // there; what lies before the span is not decoded.
    if (settings.span.startUs > kSeekMarginUs && input.seekable() && !settings.splice)
        input.SeekBefore(settings.span.startUs - kSeekMarginUs);
    return std::make_unique<SpanFilter>(settings.span, input.format(), input.startTimeUs(),
                                        input.videoIndex(), settings.keepAudio);
}

BurnTimeline TimelineOf(const InputVideo& input, const TimeSpan& span) {
    BurnTimeline timeline;
    timeline.startUs = span.startUs;
    int64_t rest = std::max<int64_t>(0, input.durationUs() - span.startUs);
    timeline.lengthUs = span.durationUs >= 0 ? std::min(rest, span.durationUs) : rest;
    AVRational rate = input.videoFormat().frameRate;
    if (rate.num > 0 && rate.den > 0)
        timeline.frameUs = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
    return timeline;
}
}  // namespace

BurnResult BurnVideo(InputVideo& input, const std::vector<PluginChain*>& chains,
                     const BurnSettings& settings, const TemporaryOutput& target,
                     const std::function<void(const std::string&)>& note) {
    if (chains.empty()) throw HostError("internal: a burn needs a plug-in chain");
    auto started = std::chrono::steady_clock::now();
    OutputVideo output(settings.output, target.writePath(), settings.encoder.container);
    BurnResult result;
    std::unique_ptr<SplicedVideo> spliced;
    if (const SmartSplice* splice = settings.splice) {
        spliced = std::make_unique<SplicedVideo>(output, splice->index, splice->plan,
                                                 splice->encoding, input.videoStream()->codecpar,
                                                 input.videoIndex(), input.startTimeUs());
        result.encoder = splice->encoding.codec->name;
        result.copiedGops = splice->plan.copiedGops;
        result.reencodedGops = splice->plan.reencodedGops;
        result.reencodedShare = splice->plan.ReencodedShare();
    } else {
        result.notes = output.AddVideo(input.videoFormat(), settings.encoder);
        result.encoder = output.videoEncoderName();
        if (const std::string& text = output.hdrEncoderNote(); !text.empty())
            (settings.inform ? settings.inform : note)(text);
    }
    output.CopyMetadataFrom(input.format(), input.videoStream());
    if (settings.keepAudio) {
        std::vector<std::string> audio = output.AddAudioFrom(input.format());
        result.notes.insert(result.notes.end(), audio.begin(), audio.end());
    }
    // A segment's times start at its first frame, which is not known yet.
    const bool segment = settings.span.startUs > 0;
    for (const auto& more : {output.AddSubtitlesFrom(input.format(), segment, settings.burnt),
                             output.CopyChaptersFrom(input.format(), segment)})
        result.notes.insert(result.notes.end(), more.begin(), more.end());
    if (const std::string& text = output.burntTrackNote(); !text.empty())
        (settings.inform ? settings.inform : note)(text);
    result.keptStreams = output.keptStreams();
    result.droppedStreams = output.droppedStreams();
    for (const std::string& text : result.notes) note(text);
    output.Start();

    std::unique_ptr<SpanFilter> span = OpenSpan(input, settings);
    ProgressLine progress(settings.showProgress);
    // The plug-in draws on YUV 4:2:0 and converts other frames there and
    // back; frames the encoder takes as YUV 4:2:0 are converted once, before
    // it, instead.
    VideoFormat frames = input.videoFormat();
    if (!spliced && output.EncodedFormat(frames).pixelFormat == AV_PIX_FMT_YUV420P)
        frames = output.EncodedFormat(frames);
    EncodeStage encode(output, spliced.get(), progress, TimelineOf(input, settings.span),
                       [&](const std::string& text) {
                           progress.Finish();
                           result.notes.push_back(text);
                           note(text);
                       });
    FrameSource source(input, frames, span.get());
    if (spliced) spliced->FollowSpan(span.get());
    std::unique_ptr<SpliceRoute> route;
    if (settings.splice) {
        route = std::make_unique<SpliceRoute>(*settings.splice, input);
        source.RouteVideo(route.get());
    }
    if (settings.overlapStages)
        RunOverlapped(source, chains, encode);
    else
        RunInTurn(source, *chains.front(), encode);
    progress.Finish();
    if (encode.frames() == 0 && span)
        throw HostError("no video frame of '" + input.path() + "' lies between " +
                        FormatTimeUs(settings.span.startUs) + " and " +
                        (settings.span.durationUs < 0 ? std::string("the end")
                                                      : FormatTimeUs(settings.span.endUs())));
    if (encode.frames() == 0)
        throw HostError("no video frame of '" + input.path() + "' could be decoded");
    if (route) route->Finish();
    if (spliced) {
        spliced->Finish();
        result.encodeSeconds = spliced->EncodeSeconds();
    }
    output.Finish();
    ThrowIfCancelled();  // a signal while the encoders drained
    if (int64_t dropped = output.droppedAudioPackets(); dropped > 0) {
        result.notes.push_back(std::to_string(dropped) +
                               " audio packets with damaged times were left out");
        note(result.notes.back());
    }
    result.frames = encode.frames();
    result.mediaUs = encode.mediaUs();
    result.stoppedAtSpanEnd = span && span->Done();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}
