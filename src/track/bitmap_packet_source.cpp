#include "track/bitmap_packet_source.h"

extern "C" {
#include <libavutil/mathematics.h>
}

bool BitmapPacketSource::Init(const AVStream& stream, std::string* error) {
    timeBase_ = stream.time_base;
    decoder_ = BitmapDecoder::Open(*stream.codecpar, timeBase_, error);
    if (!decoder_) return false;
    packets_ = std::make_shared<BitmapPackets>(*stream.codecpar, timeBase_);
    return true;
}

void BitmapPacketSource::Decode(const TrackPacket& packet) {
    const size_t before = sets_.size();
    packets_->Add(*packet.packet);
    decoder_->Decode(*packet.packet, &sets_);
    // The decoder counts in the stream's own times; the track counts from
    // the file's start, as the packet's time says.
    const AVPacket& raw = *packet.packet;
    const int64_t pts = raw.pts != AV_NOPTS_VALUE ? raw.pts : raw.dts;
    const int64_t shift = packet.startMs - av_rescale_q(pts, timeBase_, AVRational{1, 1000});
    for (size_t i = before; i < sets_.size(); ++i) {
        ImageSet& set = sets_[i];
        set.start += shift;
        if (set.end != kOpenEnd) set.end += shift;
        set.decodeOrder = produced_++;
        for (ImageRect& rect : set.rects) std::vector<uint8_t>().swap(rect.indices);
    }
}

void BitmapPacketSource::Finish() { timeline_ = ImageTimeline(std::move(sets_), packets_); }

void BitmapPacketSource::Reset() {
    // The sets decoded again start from a fresh decoder and the first packet
    // kept: a reset starts both over.
    if (decoder_) decoder_->Flush();
    if (packets_) packets_->Clear();
    produced_ = 0;
    sets_.clear();
    timeline_ = ImageTimeline();
}

void BitmapPacketSource::ForgetPictures() {
    timeline_.ForgetPackets();
    packets_.reset();
}
