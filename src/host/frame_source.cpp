#include "host/frame_source.h"

#include "host/cancellation.h"
#include "host/host_error.h"

FrameSource::FrameSource(InputVideo& input) : input_(input), decoded_(MakeFrame()) {
    if (!decoded_) throw HostError("out of memory");
}

namespace {
// Packets held back at most before they go on without a frame, so that a
// stretch of input without video (a trailing audio track) is not gathered
// in memory.
constexpr size_t kMostPackets = 32;
}  // namespace

bool FrameSource::NextFrame(BurnItem* item) {
    if (!input_.ReceiveFrame(decoded_.get())) return false;
    item->timeUs = input_.FrameTimeUs(decoded_.get());
    AVFrame* upright = input_.Upright(decoded_.get());
    item->frame = MakeFrame();
    if (!item->frame) throw HostError("out of memory");
    if (upright == decoded_.get()) {
        av_frame_move_ref(item->frame.get(), upright);
    } else {
        // The rotator keeps its frame for the next call: take a reference.
        if (av_frame_ref(item->frame.get(), upright) < 0) throw HostError("out of memory");
        av_frame_unref(decoded_.get());
    }
    return true;
}

bool FrameSource::Next(BurnItem* item) {
    // Every frame of the last video packet comes out before the next packet
    // is read, so that the items keep the order of a simple decoding loop.
    item->packets.clear();
    item->frame.reset();
    item->timeUs = 0;
    while (!finished_) {
        if (NextFrame(item)) return true;
        if (draining_) {
            finished_ = true;
            break;
        }
        if (item->packets.size() >= kMostPackets) return true;
        ThrowIfCancelled();
        PacketPtr packet = MakePacket();
        if (!packet) throw HostError("out of memory");
        if (!input_.ReadPacket(packet.get())) {
            ThrowIfCancelled();
            input_.SendToDecoder(nullptr);
            draining_ = true;
            continue;
        }
        if (packet->stream_index == input_.videoIndex()) {
            input_.SendToDecoder(packet.get());
            continue;
        }
        item->packets.push_back(std::move(packet));
    }
    return !item->packets.empty();
}
