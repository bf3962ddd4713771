/*
 * Walks the groups in order and, from the presentation times of each one's frames, marks its
 * packets for copying, burning or leaving out. The times of a group are gathered first and the
 * group is then decided on as a whole, since its frames depend on each other for decoding. A burnt
 * group extends the open run or starts one; a copied or left-out group ends it.
 */
#include "host/smart/smart_plan.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {
int64_t FrameTimeUs(const SourcePacket& packet, AVRational timeBase, int64_t inputStartUs) {
    return av_rescale_q(packet.pts, timeBase, AVRational{1, 1000000}) - inputStartUs;
}

// Whether a frame at `us` shows something. The plug-in gets the frame's
// time in milliseconds, truncated; a millisecond either side covers the
// rounding of other time bases, and a time before 0 is drawn as 0 would be.
bool Shows(int64_t us, const VisibleTimes& visible) {
    // A frame at 33367 us counts as 33 ms, so 32, 33 and 34 are asked.
    const int64_t ms = std::max<int64_t>(0, us / 1000);
    return visible.Covers(ms - 1) || visible.Covers(ms) || visible.Covers(ms + 1);
}

// How a group is used, from the times of its frames.
struct GopTimes {
    int64_t first = INT64_MAX;
    int64_t last = INT64_MIN;
    size_t beforeSpan = 0;
    size_t inSpan = 0;
    bool shows = false;
};
}  // namespace

SmartPlan SmartPlan::For(const GopIndex& index, const VisibleTimes& visible, int64_t inputStartUs,
                         const TimeSpan& span) {
    SmartPlan plan;
    plan.uses.assign(index.packets.size(), PacketUse::kLeaveOut);
    bool runOpen = false;
    bool spanStarted = false;
    for (const SourceGop& gop : index.gops) {
        GopTimes times;
        for (size_t i = gop.firstPacket; i < gop.firstPacket + gop.packetCount; ++i) {
            const int64_t us = FrameTimeUs(index.packets[i], index.timeBase, inputStartUs);
            times.first = std::min(times.first, us);
            times.last = std::max(times.last, us);
            const bool inSpan = us >= span.startUs && us < span.endUs();
            times.beforeSpan += us < span.startUs;
            times.inSpan += inSpan;
            times.shows = times.shows || (inSpan && Shows(us, visible));
        }
        if (times.last < span.startUs || times.first >= span.endUs()) {
            runOpen = false;
            continue;
        }
        // For a span from 1000000 to 2000000 us, a group with frames from 900000 to 1300000 is
        // cut: copied whole, it would bring in frames from before the start.
        const bool cut = times.first < span.startUs || times.last >= span.endUs();
        const bool burnt = times.shows || cut || (!span.whole() && !spanStarted);
        spanStarted = true;
        // Frames outside the span are left out of both frame counts, so the share is one of the
        // frames inside it.
        const size_t frames = times.inSpan;
        std::fill_n(plan.uses.begin() + static_cast<ptrdiff_t>(gop.firstPacket), gop.packetCount,
                    burnt ? PacketUse::kBurn : PacketUse::kCopy);
        if (!burnt) {
            ++plan.copiedGops;
            plan.copiedFrames += frames;
            runOpen = false;
            continue;
        }
        ++plan.reencodedGops;
        plan.reencodedFrames += frames;
        // Only the group that opens a run sets framesBeforeSpan; the groups that join it just add
        // their packets.
        if (!runOpen) plan.runs.push_back({gop.firstPacket, 0, times.beforeSpan});
        plan.runs.back().packetCount += gop.packetCount;
        runOpen = true;
    }
    return plan;
}

double SmartPlan::ReencodedShare() const {
    const size_t frames = copiedFrames + reencodedFrames;
    return frames == 0 ? 0.0 : static_cast<double>(reencodedFrames) / frames;
}
