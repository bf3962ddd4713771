#pragma once
// The decoding side of a smart burn: which of the input's video packets and
// frames are burnt, as the plan says. The frames of copied packets are
// decoded too and checked, so that damage the demuxer did not see (a
// truncated last packet, broken bytes) makes the burn a full one rather
// than a copy that does not decode.

#include <unordered_set>

#include "host/media/frame_source.h"
#include "host/smart/smart_splice.h"

class SpliceRoute : public FrameSource::VideoRoute {
  public:
    explicit SpliceRoute(const SmartSplice& splice);

    // SmartFallback when the packet is not the one planned for.
    bool Burns(const AVPacket* packet) override;
    bool Burns(const AVFrame* frame) override;
    // SmartFallback when the frame or any packet so far was damaged.
    void Check(const AVFrame* frame, int64_t damagedPackets) override;

  private:
    const SmartSplice& splice_;
    std::unordered_set<int64_t> burntPts_;
    size_t next_ = 0;
};
