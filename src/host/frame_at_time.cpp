/*
 * Finds the frame shown at a given time and can write it as a PNG with subtitles drawn.
 * DecodeFrameAt seeks back, feeds video packets to the decoder and lets FrameSearch keep the
 * latest candidate until a frame reaches or passes the target. If the packets run out first, the
 * decoder is drained and the time is checked against the end. WritePreviewFrame runs the found
 * frame through the plug-in chain.
 */
#include "host/frame_at_time.h"

#include "host/host_error.h"
#include "host/png_writer.h"
#include "host/time_text.h"

namespace {
class FrameSearch {
  public:
    FrameSearch(InputVideo& input, int64_t timeUs) : input_(input), target_(timeUs) {}

    // True once the frame at the target time is known.
    bool TakeDecoded() {
        // With frames at 0, 40000 and 80000 us and a target of 50000, the first two are kept in
        // turn and the third ends the search, leaving 40000. A target of 40000 stops at that frame
        // at once. False means the decoder has no more frames for now, though a candidate may
        // already be held.
        for (;;) {
            FramePtr frame = MakeFrame();
            if (!frame) throw HostError("out of memory");
            if (!input_.ReceiveFrame(frame.get())) return false;
            int64_t time = input_.FrameTimeUs(frame.get());
            // The first frame stands for any earlier time.
            if (time > target_ && best_) return true;
            best_ = std::move(frame);
            bestTime_ = time;
            if (time >= target_) return true;
        }
    }
    FramePtr Result(int64_t* time) {
        *time = bestTime_;
        // Moves the frame out, so this can be called once, after HasFrame.
        return std::move(best_);
    }
    bool HasFrame() const { return best_ != nullptr; }

  private:
    InputVideo& input_;
    int64_t target_;
    FramePtr best_;
    int64_t bestTime_ = 0;
};

// A frame that lasts past the end of the stream still shows at times
// inside its duration; beyond that the time is past the end.
bool PastTheEnd(const InputVideo& input, int64_t timeUs, int64_t lastFrameUs) {
    int64_t duration = input.durationUs();
    if (duration > 0) return timeUs >= duration;
    AVRational rate = input.videoFormat().frameRate;
    // With no known duration the last frame is taken to last one frame period: 40000 us at 25/1.
    // An unknown rate adds nothing.
    int64_t frameUs = rate.num > 0 ? av_rescale(1000000, rate.den, rate.num) : 0;
    return timeUs >= lastFrameUs + frameUs;
}
}  // namespace

FramePtr DecodeFrameAt(InputVideo& input, int64_t timeUs, int64_t* frameTimeUs) {
    if (timeUs > 0) input.SeekBefore(timeUs);
    FrameSearch search(input, timeUs);
    PacketPtr packet = MakePacket();
    if (!packet) throw HostError("out of memory");
    bool found = false;
    while (!found && input.ReadPacket(packet.get())) {
        if (packet->stream_index == input.videoIndex()) {
            input.SendToDecoder(packet.get());
            found = search.TakeDecoded();
        }
        av_packet_unref(packet.get());
    }
    if (!found) {
        // A decoder can hold frames back for reordering; the null packet makes it give them up,
        // and one of them may be the frame wanted.
        input.SendToDecoder(nullptr);
        search.TakeDecoded();
    }
    if (!search.HasFrame())
        throw HostError("no video frame of '" + input.path() + "' could be decoded");
    FramePtr frame = search.Result(frameTimeUs);
    // The end is checked only when the packets ran out before the target was reached, since then
    // the last frame may be long over.
    if (!found && PastTheEnd(input, timeUs, *frameTimeUs))
        throw HostError(FormatTimeUs(timeUs) + " is past the end of '" + input.path() + "' (" +
                        FormatTimeUs(input.durationUs()) + ")");
    return frame;
}

int64_t WritePreviewFrame(InputVideo& input, PluginChain& chain, int64_t timeUs,
                          const std::string& path, const std::vector<std::string>& protectedFiles) {
    int64_t frameTimeUs = 0;
    FramePtr frame = DecodeFrameAt(input, timeUs, &frameTimeUs);
    AVFrame* upright = input.Upright(frame.get());
    // The plug-in gets the frame's own time rather than the requested one, so the picture shows
    // the subtitles that belong to that frame.
    chain.Process(upright, frameTimeUs);
    WritePng(upright, path, protectedFiles);
    return frameTimeUs;
}
