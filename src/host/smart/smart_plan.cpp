#include "host/smart/smart_plan.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {
// Whether the frame of `packet` shows something. The plug-in gets the
// frame's time in milliseconds, truncated; a millisecond either side
// covers the rounding of other time bases, and a time before 0 is drawn
// as 0 would be.
bool Shows(const SourcePacket& packet, AVRational timeBase, int64_t inputStartUs,
           const VisibleTimes& visible) {
    const int64_t us = av_rescale_q(packet.pts, timeBase, AVRational{1, 1000000}) - inputStartUs;
    const int64_t ms = std::max<int64_t>(0, us / 1000);
    return visible.Covers(ms - 1) || visible.Covers(ms) || visible.Covers(ms + 1);
}
}  // namespace

SmartPlan SmartPlan::For(const GopIndex& index, const VisibleTimes& visible, int64_t inputStartUs) {
    SmartPlan plan;
    plan.decoded.assign(index.packets.size(), false);
    bool runOpen = false;
    for (const SourceGop& gop : index.gops) {
        const auto first = index.packets.begin() + static_cast<ptrdiff_t>(gop.firstPacket);
        const auto end = first + static_cast<ptrdiff_t>(gop.packetCount);
        const bool shows = std::any_of(first, end, [&](const SourcePacket& packet) {
            return Shows(packet, index.timeBase, inputStartUs, visible);
        });
        if (!shows) {
            ++plan.copiedGops;
            runOpen = false;
            continue;
        }
        ++plan.reencodedGops;
        plan.reencodedFrames += gop.packetCount;
        std::fill_n(plan.decoded.begin() + static_cast<ptrdiff_t>(gop.firstPacket), gop.packetCount,
                    true);
        if (!runOpen) plan.runs.push_back({gop.firstPacket, 0});
        plan.runs.back().packetCount += gop.packetCount;
        runOpen = true;
    }
    return plan;
}

double SmartPlan::ReencodedShare() const {
    return decoded.empty() ? 0.0 : static_cast<double>(reencodedFrames) / decoded.size();
}
