#pragma once
// The decoding stage of a burn: the input's packets in file order, each
// video packet replaced by the frames the decoder gives for it, upright.
// Each item is one frame with the other streams' packets read before it.
// Frames of another size or format than the plug-in was configured for are
// fitted to it here, and a segment burn's span filter keeps what belongs.

#include <string>
#include <vector>

#include "host/media/burn_item.h"
#include "host/media/frame_fitter.h"
#include "host/media/input_video.h"
#include "host/media/span_filter.h"

class FrameSource {
  public:
    // `frames`: the size and format the plug-in is to get (FrameFitter);
    // `span`: the filter of a segment burn, null for a whole one.
    FrameSource(InputVideo& input, const VideoFormat& frames, SpanFilter* span);

    // The next item of the input; false at its end. An item without a frame
    // holds packets only: those after the last frame, or a long run of them
    // between two frames. HostError when the input
    // cannot be read or decoded, or once a Ctrl-C asked to stop.
    bool Next(BurnItem* item);

    // Which video frames are burnt (by default all).
    class VideoRoute {
      public:
        virtual ~VideoRoute() = default;
        enum class Use {
            kBurn,   // decoded and burnt
            kCopy,   // goes on among the items' packets as it is
            kCheck,  // the same, and decoded to check that it decodes
            // The same, and decoded while the decoder keeps what it holds:
            // pictures burnt after it refer to it and to those before it.
            kRefer,
            kLeaveOut,
        };
        // Asked for each video packet in reading order. A packet that is
        // not burnt goes on once every frame burnt before it came out.
        virtual Use Route(const AVPacket* packet) = 0;
        virtual bool Burns(const AVFrame* frame) = 0;
        // A decoded frame that is not burnt; `damagedPackets` so far.
        virtual void Check(const AVFrame* frame, int64_t damagedPackets) = 0;
    };
    void RouteVideo(VideoRoute* route) { route_ = route; }

  private:
    bool NextFrame(BurnItem* item);
    void TakePacket(PacketPtr packet, BurnItem* item);
    void PassOn(PacketPtr packet, VideoRoute::Use use, BurnItem* item);

    InputVideo& input_;
    SpanFilter* span_;
    FrameFitter fitter_;
    std::vector<std::string> notes_;  // the fitter's, for the next item
    FramePtr decoded_;
    VideoRoute* route_ = nullptr;
    bool burning_ = false;  // frames to burn went to the decoder since it last drained
    PacketPtr passing_;     // a video packet passed on once the decoder drained
    VideoRoute::Use passingUse_ = VideoRoute::Use::kCopy;
    bool draining_ = false;
    bool finished_ = false;
};
