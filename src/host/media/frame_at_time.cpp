#include "host/media/frame_at_time.h"

#include <algorithm>

#include "host/run/host_error.h"
#include "host/run/time_text.h"

namespace {
class FrameSearch {
  public:
    FrameSearch(InputVideo& input, int64_t timeUs) : input_(input), target_(timeUs) {}

    // True once the frame at the target time is known.
    bool TakeDecoded() {
        for (;;) {
            FramePtr frame = MakeFrame();
            if (!frame) throw HostError("out of memory");
            if (!input_.ReceiveFrame(frame.get())) return false;
            int64_t time = input_.FrameTimeUs(frame.get());
            // The first frame stands for any earlier time.
            if (time > target_ && best_) return true;
            if (!best_) firstTime_ = time;
            best_ = std::move(frame);
            bestTime_ = time;
            if (time >= target_) return true;
        }
    }
    FramePtr Result(int64_t* time) {
        *time = bestTime_;
        return std::move(best_);
    }
    bool HasFrame() const { return best_ != nullptr; }
    // Whether the first frame decoded comes after the target time.
    bool StartsLate() const { return !best_ || firstTime_ > target_; }

  private:
    InputVideo& input_;
    int64_t target_;
    FramePtr best_;
    int64_t bestTime_ = 0;
    int64_t firstTime_ = 0;
};

// A frame that lasts past the end of the stream still shows at times
// inside its duration; beyond that the time is past the end.
bool PastTheEnd(const InputVideo& input, int64_t timeUs, int64_t lastFrameUs) {
    int64_t duration = input.durationUs();
    if (duration > 0) return timeUs >= duration;
    AVRational rate = input.videoFormat().frameRate;
    int64_t frameUs = rate.num > 0 ? av_rescale(1000000, rate.den, rate.num) : 0;
    return timeUs >= lastFrameUs + frameUs;
}

// Decodes from `seekUs` (from the start when `rewind`, else where the input
// stands) until `search` has its frame; false when the input ended first.
bool DecodeFrom(InputVideo& input, int64_t seekUs, bool rewind, FrameSearch& search) {
    if (seekUs > 0 || rewind) input.SeekBefore(seekUs);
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
        input.SendToDecoder(nullptr);
        search.TakeDecoded();
    }
    return found;
}
}  // namespace

FramePtr DecodeFrameAt(InputVideo& input, int64_t timeUs, int64_t* frameTimeUs) {
    // A seek may land after the last key frame before the time (MPEG-TS has
    // no index), and the decoder then gives nothing before the next one:
    // each retry starts twice as far back, the last from the start.
    constexpr int64_t kFirstStepBackUs = 1000000;
    // A pipe is decoded once from its start: a seek there would skip ahead
    // through the stream or fail.
    const bool canSeek = input.seekable();
    int64_t stepBack = 0;
    for (;;) {
        int64_t seekUs = canSeek ? std::max<int64_t>(0, timeUs - stepBack) : 0;
        FrameSearch search(input, timeUs);
        bool found = DecodeFrom(input, seekUs, stepBack > 0, search);
        if (search.StartsLate() && seekUs > 0) {
            stepBack = stepBack ? stepBack * 2 : kFirstStepBackUs;
            continue;
        }
        if (!search.HasFrame())
            throw HostError("no video frame of '" + input.path() + "' could be decoded");
        FramePtr frame = search.Result(frameTimeUs);
        if (!found && PastTheEnd(input, timeUs, *frameTimeUs))
            throw HostError(FormatTimeUs(timeUs) + " is past the end of '" + input.path() + "' (" +
                            FormatTimeUs(input.durationUs()) + ")");
        return frame;
    }
}
