/*
 * Matches each video packet of the second read with the plan by position and turns its planned use
 * into a route for the decoder. Route moves one cursor forward, so packets must come in the order
 * they were indexed. Burns picks frames by time instead, since frames need not leave the decoder
 * in packet order. Damage seen at any stage ends the smart burn with a SmartFallback.
 */
#include "host/smart/splice_route.h"

#include "host/smart/smart_fallback.h"

namespace {
void ThrowIfDamaged(int64_t damagedPackets) {
    if (damagedPackets > 0) throw SmartFallback("its video is damaged");
}
}  // namespace

SpliceRoute::SpliceRoute(const SmartSplice& splice, InputVideo& input)
    : splice_(splice), input_(input) {
    input.DecodeStrictly();
    for (size_t i = 0; i < splice.index.packets.size(); ++i)
        if (splice.plan.uses[i] == PacketUse::kBurn) burntPts_.insert(splice.index.packets[i].pts);
}

SpliceRoute::Use SpliceRoute::Route(const AVPacket* packet) {
    ThrowIfDamaged(input_.damagedPackets());
    const std::vector<SourcePacket>& packets = splice_.index.packets;
    if (next_ >= packets.size() || packets[next_].pts != packet->pts)
        throw SmartFallback("the input read differently the second time");
    const size_t at = next_++;
    switch (splice_.plan.uses[at]) {
        case PacketUse::kBurn:
            return Use::kBurn;
        case PacketUse::kLeaveOut:
            return Use::kLeaveOut;
        case PacketUse::kRefer:
            return Use::kRefer;
        case PacketUse::kCopy:
            break;
    }
    // Copied packets from the last group's first packet on are decoded too: if that is packet 100,
    // 99 gives kCopy and 100 kCheck.
    return at >= splice_.index.gops.back().firstPacket ? Use::kCheck : Use::kCopy;
}

bool SpliceRoute::Burns(const AVFrame* frame) {
    const int64_t pts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return burntPts_.count(pts) > 0;
}

void SpliceRoute::Check(const AVFrame* frame, int64_t damagedPackets) {
    ThrowIfDamaged(damagedPackets);
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
        throw SmartFallback("its video is damaged");
}

void SpliceRoute::Finish() const { ThrowIfDamaged(input_.damagedPackets()); }
