/*
 * Turns an opened input into a finished output file: packets are read one by one, video goes
 * through decoder, span filter, fitter, plug-in chain and encoder, and other packets go straight
 * to the output or through the span filter. BurnVideo sets up the parts and owns them; FrameLoop
 * borrows them and empties the decoder after each video packet. The output is written under a
 * temporary name and committed as the last step that can fail for want of frames or through a
 * signal. All of it runs on the calling thread as far as this loop goes, with cancellation polled
 * between packets and frames.
 */
#include "host/burn_pipeline.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "host/cancellation.h"
#include "host/frame_fitter.h"
#include "host/host_error.h"
#include "host/output_video.h"
#include "host/progress_line.h"
#include "host/temporary_output.h"
#include "host/time_text.h"

namespace {
// The video path behind the decoder. It holds references, so all that is passed in must outlive
// it, and it keeps one frame that is reused for each decoded picture. Its counters cover burnt
// frames alone; those the span filter turns away leave no trace in them.
class FrameLoop {
  public:
    FrameLoop(InputVideo& input, FrameFitter& fitter, PluginChain& chain, OutputVideo& output,
              ProgressLine& progress, SpanFilter* span)
        : input_(input),
          fitter_(fitter),
          chain_(chain),
          output_(output),
          progress_(progress),
          span_(span),
          frame_(MakeFrame()) {
        if (!frame_) throw HostError("out of memory");
    }

    // Frames taken from the decoder since the last call, each burnt and encoded.
    void Drain() {
        // One packet may release no frame or several, so this runs until the decoder has none
        // ready.
        while (input_.ReceiveFrame(frame_.get())) {
            int64_t timeUs = input_.FrameTimeUs(frame_.get());
            // Asked before the frame is turned, fitted or drawn on, so frames outside the segment
            // cost their decoding and little else.
            if (span_ && !span_->TakeFrame(frame_.get(), timeUs)) {
                av_frame_unref(frame_.get());
                continue;
            }
            // The plug-in must see the picture upright and in its final size and format, or the
            // text would be turned or scaled with it. The chain then works on the very frame that
            // is encoded next, and frame_ is released after that because the fitted frame may
            // still rest on it.
            AVFrame* upright = fitter_.Fit(input_.Upright(frame_.get()), timeUs);
            chain_.Process(upright, timeUs);
            output_.WriteVideo(upright);
            av_frame_unref(frame_.get());
            if (frames_++ == 0) firstUs_ = timeUs;
            // The maximum keeps a frame whose time steps back from shortening the measured length.
            lastUs_ = std::max(lastUs_, timeUs);
            progress_.Update(frames_, timeUs - startUs(), lengthUs());
            // Checked for each frame too, since the final drain can release many frames with no
            // packet read in between.
            ThrowIfCancelled();
        }
    }
    int64_t frames() const { return frames_; }
    // The distance from first to last frame leaves out how long the last one is shown, so one
    // frame's duration is added. At 25 fps, 50 frames from 0 to 1960000 us give 1960000 + 40000 =
    // 2000000 us. With an unknown rate nothing is added.
    int64_t mediaUs() const {
        if (frames_ == 0) return 0;
        AVRational rate = input_.videoFormat().frameRate;
        int64_t frameUs =
            rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : 0;
        return lastUs_ - firstUs_ + frameUs;
    }

  private:
    int64_t startUs() const { return span_ ? span_->span().startUs : 0; }
    // What the progress line counts towards: the rest of the input after the start, cut to the
    // span's duration. With 100 s of input, a start at 90 s and a duration of 30 s it is 10 s. A
    // negative duration means up to the end.
    int64_t lengthUs() const {
        int64_t rest = std::max<int64_t>(0, input_.durationUs() - startUs());
        return span_ && span_->span().durationUs >= 0 ? std::min(rest, span_->span().durationUs)
                                                      : rest;
    }

    InputVideo& input_;
    FrameFitter& fitter_;
    PluginChain& chain_;
    OutputVideo& output_;
    ProgressLine& progress_;
    SpanFilter* span_;  // null for a whole burn
    FramePtr frame_;
    int64_t frames_ = 0;
    int64_t firstUs_ = 0;
    // Lower than any real time, so the first frame sets it even when its time is negative.
    int64_t lastUs_ = INT64_MIN;
};

// The filter of a segment burn, with the input positioned shortly before
// the span so that decoding starts at the keyframe before it; null for a
// whole burn. Streams that cannot seek (pipes) are read from the start.
std::unique_ptr<SpanFilter> OpenSpan(InputVideo& input, const BurnSettings& settings) {
    if (settings.span.whole()) return nullptr;
    // Seeking finds keyframes by decoding time, which runs ahead of the
    // presentation time by the decoder's reordering delay: the margin keeps
    // the frames just before the keyframe that the span may need.
    constexpr int64_t kSeekMarginUs = 3 * 1000000;
    // A start of 10 s seeks to before 7 s; one of 3 s or less has no room for the margin and reads
    // from the beginning.
    if (settings.span.startUs > kSeekMarginUs && input.seekable())
        input.SeekBefore(settings.span.startUs - kSeekMarginUs);
    return std::make_unique<SpanFilter>(settings.span, input.format(), input.startTimeUs(),
                                        input.videoIndex(), settings.keepAudio);
}
}  // namespace

// Streams are added first, then the output is started, then packets flow, and Commit comes last.
// An exception on the way skips Commit, so a failed burn does not put its file in place.
BurnResult BurnVideo(InputVideo& input, PluginChain& chain, const BurnSettings& settings,
                     const std::function<void(const std::string&)>& note) {
    auto started = std::chrono::steady_clock::now();
    // Declared before the output, so the output that writes to its path is destroyed first.
    TemporaryOutput target(settings.output, settings.protectedFiles);
    OutputVideo output(settings.output, target.writePath(), settings.encoder.container);
    BurnResult result;
    result.notes = output.AddVideo(input.videoFormat(), settings.encoder);
    result.encoder = output.videoEncoderName();
    output.CopyMetadataFrom(input.format(), input.videoStream());
    if (settings.keepAudio) {
        std::vector<std::string> audio = output.AddAudioFrom(input.format());
        result.notes.insert(result.notes.end(), audio.begin(), audio.end());
    }
    for (const std::string& text : result.notes) note(text);
    output.Start();

    std::unique_ptr<SpanFilter> span = OpenSpan(input, settings);
    ProgressLine progress(settings.showProgress);
    // The plug-in draws on YUV 4:2:0 and converts other frames there and
    // back; frames the encoder takes as YUV 4:2:0 are converted once, before
    // it, instead.
    VideoFormat frames = input.videoFormat();
    // When the encoder takes 4:2:0, the fitter aims at the encoder's format, size included, and
    // the plug-in draws on just what is encoded. Otherwise the frames keep the input's format up
    // to the encoder.
    if (output.EncodedFormat(frames).pixelFormat == AV_PIX_FMT_YUV420P)
        frames = output.EncodedFormat(frames);
    FrameFitter fitter(frames, [&](const std::string& text) {
        // Ends the progress line first, so that the note does not land in the middle of it.
        progress.Finish();
        result.notes.push_back(text);
        note(text);
    });
    FrameLoop loop(input, fitter, chain, output, progress, span.get());
    PacketPtr packet = MakePacket();
    if (!packet) throw HostError("out of memory");
    auto writeAudio = [&output](AVPacket* p) { output.WriteInputPacket(p); };
    // A segment stops as soon as the filter is done and does not read the rest of the input.
    while (!(span && span->Done()) && input.ReadPacket(packet.get())) {
        ThrowIfCancelled();
        if (packet->stream_index == input.videoIndex()) {
            input.SendToDecoder(packet.get());
            loop.Drain();
        } else if (span) {
            span->TakePacket(packet.get(), writeAudio);
        } else {
            output.WriteInputPacket(packet.get());
        }
        av_packet_unref(packet.get());
    }
    // Catches a signal that came after the loop's last check, before the decoder is flushed.
    ThrowIfCancelled();
    // A null packet marks the end of the stream and makes the decoder hand out the frames it held
    // back for reordering.
    input.SendToDecoder(nullptr);
    loop.Drain();
    // Lets the filter pass on what it still holds, which has to happen before the output is
    // finished.
    if (span) span->Finish(writeAudio);
    progress.Finish();
    // An empty segment is told apart from an input that does not decode, and both fail before the
    // output is finished or committed.
    if (loop.frames() == 0 && span)
        throw HostError("no video frame of '" + input.path() + "' lies between " +
                        FormatTimeUs(settings.span.startUs) + " and " +
                        (settings.span.durationUs < 0 ? std::string("the end")
                                                      : FormatTimeUs(settings.span.endUs())));
    if (loop.frames() == 0)
        throw HostError("no video frame of '" + input.path() + "' could be decoded");
    output.Finish();
    ThrowIfCancelled();  // a signal while the encoders drained
    target.Commit();
    if (int64_t dropped = output.droppedAudioPackets(); dropped > 0) {
        result.notes.push_back(std::to_string(dropped) +
                               " audio packets with damaged times were left out");
        note(result.notes.back());
    }
    result.frames = loop.frames();
    result.mediaUs = loop.mediaUs();
    result.stoppedAtSpanEnd = span && span->Done();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}
