#pragma once
// The decoding stage of a burn: the input's packets in file order, each
// video packet replaced by the frames the decoder gives for it, upright.
// Each item is one frame with the other streams' packets read before it.

#include "host/burn_item.h"
#include "host/input_video.h"

class FrameSource {
  public:
    explicit FrameSource(InputVideo& input);

    // The next item of the input; false at its end. An item without a frame
    // holds packets only: those after the last frame, or a long run of them
    // between two frames. HostError when the input
    // cannot be read or decoded, or once a Ctrl-C asked to stop.
    bool Next(BurnItem* item);

  private:
    bool NextFrame(BurnItem* item);

    InputVideo& input_;
    FramePtr decoded_;
    bool draining_ = false;
    bool finished_ = false;
};
