/*
 * Collects the image sets decoded from each packet, moves them to the track's clock, and lays them
 * on one time line in Finish.
 */
#include "track/bitmap_packet_source.h"

extern "C" {
#include <libavutil/mathematics.h>
}

bool BitmapPacketSource::Init(const AVStream& stream, std::string* error) {
    timeBase_ = stream.time_base;
    decoder_ = BitmapDecoder::Open(*stream.codecpar, timeBase_, error);
    return decoder_ != nullptr;
}

void BitmapPacketSource::Decode(const TrackPacket& packet) {
    // Marks where this packet's sets begin, so that earlier ones are not shifted twice.
    const size_t before = sets_.size();
    decoder_->Decode(*packet.packet, &sets_);
    // The decoder counts in the stream's own times; the track counts from
    // the file's start, as the packet's time says.
    const AVPacket& raw = *packet.packet;
    const int64_t pts = raw.pts != AV_NOPTS_VALUE ? raw.pts : raw.dts;
    // With a pts worth 1000 ms and a startMs of 400, the shift is -600.
    const int64_t shift = packet.startMs - av_rescale_q(pts, timeBase_, AVRational{1, 1000});
    for (size_t i = before; i < sets_.size(); ++i) {
        sets_[i].start += shift;
        // kOpenEnd is a marker, not a time, and shifting it would make it unrecognisable.
        if (sets_[i].end != kOpenEnd) sets_[i].end += shift;
    }
}

void BitmapPacketSource::Finish() { timeline_ = ImageTimeline(std::move(sets_)); }

void BitmapPacketSource::Reset() {
    if (decoder_) decoder_->Flush();
    sets_.clear();
    timeline_ = ImageTimeline();
}
