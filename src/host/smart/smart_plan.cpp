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

// How a group is used, from the times of the frames it shows.
struct GopTimes {
    int64_t first = INT64_MAX;
    int64_t last = INT64_MIN;
    size_t beforeSpan = 0;
    bool shows = false;
};

enum class GopUse : uint8_t { kOutside, kCopy, kBurn };

// The packets of the frames group `g` shows: its own but its leading
// pictures and those an edit list hides, and the next group's leading
// pictures.
template <typename Take>
void ForEachShown(const GopIndex& index, size_t g, Take takeAny) {
    const auto take = [&](size_t i) {
        if (!index.packets[i].hidden) takeAny(i);
    };
    const SourceGop& gop = index.gops[g];
    take(gop.firstPacket);
    for (size_t i = gop.firstPacket + 1 + gop.leadingCount; i < gop.firstPacket + gop.packetCount;
         ++i)
        take(i);
    if (g + 1 == index.gops.size()) return;
    const SourceGop& next = index.gops[g + 1];
    for (size_t i = next.firstPacket + 1; i < next.firstPacket + 1 + next.leadingCount; ++i)
        take(i);
}

void Fill(SmartPlan& plan, size_t first, size_t count, PacketUse use) {
    std::fill_n(plan.uses.begin() + static_cast<ptrdiff_t>(first), count, use);
}

// The uses of group `g`'s packets. A copied group is decoded as well where
// burnt leading pictures refer to it: its own keyframe for its own, the
// whole group for the next group's.
void FillGroup(SmartPlan& plan, const GopIndex& index, const std::vector<GopUse>& uses, size_t g) {
    const SourceGop& gop = index.gops[g];
    if (uses[g] == GopUse::kOutside) return;
    if (uses[g] == GopUse::kBurn) {
        Fill(plan, gop.firstPacket, gop.packetCount, PacketUse::kBurn);
        return;
    }
    const bool referredByNext =
        g + 1 < uses.size() && uses[g + 1] == GopUse::kBurn && index.gops[g + 1].leadingCount > 0;
    const PacketUse copy = referredByNext ? PacketUse::kRefer : PacketUse::kCopy;
    Fill(plan, gop.firstPacket, gop.packetCount, copy);
    if (gop.leadingCount == 0 || g == 0 || uses[g - 1] != GopUse::kBurn) return;
    // The last group, which is decoded whole to check it, goes on decoding
    // from its keyframe.
    if (g + 1 == uses.size())
        Fill(plan, gop.firstPacket, gop.packetCount, PacketUse::kRefer);
    else
        plan.uses[gop.firstPacket] = PacketUse::kRefer;
    Fill(plan, gop.firstPacket + 1, gop.leadingCount, PacketUse::kBurn);
}
}  // namespace

SmartPlan SmartPlan::For(const GopIndex& index, const VisibleTimes& visible, int64_t inputStartUs,
                         const TimeSpan& span) {
    SmartPlan plan;
    plan.uses.assign(index.packets.size(), PacketUse::kLeaveOut);
    std::vector<GopUse> uses(index.gops.size(), GopUse::kOutside);
    std::vector<size_t> beforeSpan(index.gops.size(), 0);
    bool spanStarted = false;
    for (size_t g = 0; g < index.gops.size(); ++g) {
        GopTimes times;
        ForEachShown(index, g, [&](size_t i) {
            const int64_t us = FrameTimeUs(index.packets[i], index.timeBase, inputStartUs);
            times.first = std::min(times.first, us);
            times.last = std::max(times.last, us);
            times.beforeSpan += us < span.startUs;
            const bool inSpan = us >= span.startUs && us < span.endUs();
            times.shows = times.shows || (inSpan && Shows(us, visible));
        });
        if (times.last < span.startUs || times.first >= span.endUs()) continue;
        const bool cut = times.first < span.startUs || times.last >= span.endUs();
        // The group that holds an edit list's hidden lead-in starts at its
        // first shown frame only when encoded again.
        const bool leadIn = g == 0 && index.hiddenCount > 0;
        const bool burnt = times.shows || cut || leadIn || (!span.whole() && !spanStarted);
        spanStarted = true;
        uses[g] = burnt ? GopUse::kBurn : GopUse::kCopy;
        beforeSpan[g] = times.beforeSpan;
        ++(burnt ? plan.reencodedGops : plan.copiedGops);
    }
    for (size_t g = 0; g < index.gops.size(); ++g) FillGroup(plan, index, uses, g);
    for (size_t i = 0; i < index.packets.size(); ++i) {
        const int64_t us = FrameTimeUs(index.packets[i], index.timeBase, inputStartUs);
        if (us < span.startUs || us >= span.endUs() || plan.uses[i] == PacketUse::kLeaveOut ||
            index.packets[i].hidden)
            continue;
        ++(plan.uses[i] == PacketUse::kBurn ? plan.reencodedFrames : plan.copiedFrames);
    }
    bool runOpen = false;
    for (size_t g = 0; g < index.gops.size(); ++g) {
        const SourceGop& gop = index.gops[g];
        if (uses[g] == GopUse::kBurn) {
            if (!runOpen) plan.runs.push_back({gop.firstPacket, 0, beforeSpan[g]});
            plan.runs.back().packetCount += gop.packetCount;
            runOpen = true;
            continue;
        }
        if (runOpen && uses[g] == GopUse::kCopy && gop.leadingCount > 0) {
            plan.runs.back().copiedKeyframe = gop.firstPacket;
            plan.runs.back().leadingAfter = gop.leadingCount;
        }
        runOpen = false;
    }
    return plan;
}

double SmartPlan::ReencodedShare() const {
    const size_t frames = copiedFrames + reencodedFrames;
    return frames == 0 ? 0.0 : static_cast<double>(reencodedFrames) / frames;
}
