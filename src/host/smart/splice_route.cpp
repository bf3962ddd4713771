#include "host/smart/splice_route.h"

#include "host/smart/smart_fallback.h"

SpliceRoute::SpliceRoute(const SmartSplice& splice) : splice_(splice) {
    for (size_t i = 0; i < splice.index.packets.size(); ++i)
        if (splice.plan.decoded[i]) burntPts_.insert(splice.index.packets[i].pts);
}

bool SpliceRoute::Burns(const AVPacket* packet) {
    const std::vector<SourcePacket>& packets = splice_.index.packets;
    if (next_ >= packets.size() || packets[next_].pts != packet->pts)
        throw SmartFallback("the input read differently the second time");
    return splice_.plan.decoded[next_++];
}

bool SpliceRoute::Burns(const AVFrame* frame) {
    const int64_t pts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return burntPts_.count(pts) > 0;
}

void SpliceRoute::Check(const AVFrame* frame, int64_t damagedPackets) {
    if (damagedPackets > 0 || frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
        throw SmartFallback("its video is damaged where it would be copied");
}
