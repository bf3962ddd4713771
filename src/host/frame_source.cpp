#include "host/frame_source.h"

#include "host/cancellation.h"
#include "host/host_error.h"

FrameSource::FrameSource(InputVideo& input, const VideoFormat& frames)
    : input_(input),
      fitter_(frames, [this](const std::string& text) { notes_.push_back(text); }),
      decoded_(MakeFrame()) {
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
    AVFrame* fitted = fitter_.Fit(input_.Upright(decoded_.get()), item->timeUs);
    item->notes = std::move(notes_);
    notes_.clear();
    item->frame = MakeFrame();
    if (!item->frame) throw HostError("out of memory");
    if (fitted == decoded_.get()) {
        av_frame_move_ref(item->frame.get(), fitted);
    } else {
        // The rotator and the fitter keep their frame for the next call:
        // take a reference.
        if (av_frame_ref(item->frame.get(), fitted) < 0) throw HostError("out of memory");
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
    item->notes.clear();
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
