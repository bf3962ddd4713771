#pragma once
// The decoding side of a smart burn: which of the input's video packets and
// frames are burnt, as the plan says. The input is decoded strictly, and
// the last group of pictures, where a truncated file breaks off, is decoded
// and checked even when it is copied: damage the demuxer did not see makes
// the burn a full one rather than a copy that does not decode.

#include <unordered_set>

#include "host/media/frame_source.h"
#include "host/smart/smart_splice.h"

class SpliceRoute : public FrameSource::VideoRoute {
  public:
    // Makes `input`'s decoder strict.
    SpliceRoute(const SmartSplice& splice, InputVideo& input);

    // SmartFallback when the packet is not the one planned for.
    Use Route(const AVPacket* packet) override;
    bool Burns(const AVFrame* frame) override;
    // SmartFallback when the frame or any packet so far was damaged.
    void Check(const AVFrame* frame, int64_t damagedPackets) override;
    // At the end of the input: SmartFallback when a packet was damaged.
    void Finish() const;

  private:
    const SmartSplice& splice_;
    const InputVideo& input_;
    std::unordered_set<int64_t> burntPts_;
    size_t next_ = 0;
};
