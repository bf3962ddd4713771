#include "host/media/frame_source.h"

#include "host/run/cancellation.h"
#include "host/run/host_error.h"

FrameSource::FrameSource(InputVideo& input, const VideoFormat& frames, SpanFilter* span)
    : input_(input),
      span_(span),
      fitter_(frames, [this](const std::string& text) { notes_.push_back(text); }),
      decoded_(MakeFrame()) {
    if (!decoded_) throw HostError("out of memory");
}

namespace {
// Packets held back at most before they go on without a frame, so that a
// stretch of input without video (a trailing audio track) is not gathered
// in memory.
constexpr size_t kMostPackets = 32;

// A packet the span filter passes on: a reference of our own, for it reuses
// its packets.
void Keep(AVPacket* taken, BurnItem* item) {
    PacketPtr kept = MakePacket();
    if (!kept || av_packet_ref(kept.get(), taken) < 0) throw HostError("out of memory");
    item->packets.push_back(std::move(kept));
}
}  // namespace

// A video packet that goes on as it is, and to the decoder when it is to be
// checked.
void FrameSource::PassOn(PacketPtr packet, VideoRoute::Use use, BurnItem* item) {
    if (use == VideoRoute::Use::kCheck) input_.SendToDecoder(packet.get());
    item->packets.push_back(std::move(packet));
}

bool FrameSource::NextFrame(BurnItem* item) {
    int64_t timeUs = 0;
    for (;;) {
        if (!input_.ReceiveFrame(decoded_.get())) return false;
        if (route_ && !route_->Burns(decoded_.get())) {
            route_->Check(decoded_.get(), input_.damagedPackets());
            av_frame_unref(decoded_.get());
            continue;
        }
        timeUs = input_.FrameTimeUs(decoded_.get());
        if (!span_ || span_->TakeFrame(decoded_.get(), timeUs)) break;
        av_frame_unref(decoded_.get());
    }
    item->timeUs = timeUs;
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

// The span filter may hold a packet back and give it out with a later one.
void FrameSource::TakePacket(PacketPtr packet, BurnItem* item) {
    if (!span_) {
        item->packets.push_back(std::move(packet));
        return;
    }
    span_->TakePacket(packet.get(), [&](AVPacket* taken) { Keep(taken, item); });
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
        if (passing_) {
            input_.RestartDecoder();
            PassOn(std::move(passing_), passingUse_, item);
            continue;
        }
        if (draining_) {
            if (span_) span_->Finish([&](AVPacket* taken) { Keep(taken, item); });
            finished_ = true;
            break;
        }
        if (item->packets.size() >= kMostPackets) return true;
        ThrowIfCancelled();
        PacketPtr packet = MakePacket();
        if (!packet) throw HostError("out of memory");
        // A segment stops reading once everything past its end has come.
        if ((span_ && span_->Done()) || !input_.ReadPacket(packet.get())) {
            ThrowIfCancelled();
            input_.SendToDecoder(nullptr);
            draining_ = true;
            continue;
        }
        if (packet->stream_index == input_.videoIndex()) {
            const VideoRoute::Use use =
                route_ ? route_->Route(packet.get()) : VideoRoute::Use::kBurn;
            if (use == VideoRoute::Use::kLeaveOut) {
                if (span_) span_->PassVideoPacket(packet.get());
                continue;
            }
            if (use == VideoRoute::Use::kBurn) {
                input_.SendToDecoder(packet.get());
                burning_ = true;
                continue;
            }
            if (use == VideoRoute::Use::kRefer) {
                input_.SendToDecoder(packet.get());
                item->packets.push_back(std::move(packet));
                continue;
            }
            if (burning_) {
                // The frames to burn come out first.
                burning_ = false;
                passing_ = std::move(packet);
                passingUse_ = use;
                input_.SendToDecoder(nullptr);
                continue;
            }
            PassOn(std::move(packet), use, item);
            continue;
        }
        TakePacket(std::move(packet), item);
    }
    return !item->packets.empty();
}
