/*
 * Turns text subtitle packets of one stream into packets of another text codec by decoding each
 * one and encoding it again. TargetFor picks the codec, Create opens the decoder and encoder,
 * WriteInto ties the result to an output stream, and Write then handles one packet at a time.
 * Write reads the output stream's index and time base, so WriteInto has to come first. The scratch
 * buffer and the packet are reused from call to call.
 */
#include "host/media/text_track_conversion.h"

#include <algorithm>

extern "C" {
#include <libavutil/mem.h>
}

#include "host/run/host_error.h"

namespace {

// The largest converted packet: mov_text adds a few style records to the
// text, which is capped by the same size.
constexpr int kMostPacketBytes = 1 << 20;

// Frees what the decoder allocated inside the AVSubtitle, not the struct itself, which is a local
// variable in Write.
struct SubtitleFreer {
    void operator()(AVSubtitle* subtitle) const { avsubtitle_free(subtitle); }
};

}  // namespace

AVCodecID TextTrackConversion::TargetFor(const AVOutputFormat* format, const AVStream* input) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(input->codecpar->codec_id);
    if (!descriptor || !(descriptor->props & AV_CODEC_PROP_TEXT_SUB)) return AV_CODEC_ID_NONE;
    // The query can also return a negative value when the container's support is unknown;
    // comparing with 1 counts that as no.
    if (avformat_query_codec(format, AV_CODEC_ID_MOV_TEXT, FF_COMPLIANCE_NORMAL) == 1)
        return AV_CODEC_ID_MOV_TEXT;
    return AV_CODEC_ID_NONE;
}

std::unique_ptr<TextTrackConversion> TextTrackConversion::Create(const AVStream* input,
                                                                 AVCodecID target,
                                                                 std::string* why) {
    std::unique_ptr<TextTrackConversion> conversion(new TextTrackConversion(input));
    const AVCodec* decoder = avcodec_find_decoder(input->codecpar->codec_id);
    const AVCodec* encoder = avcodec_find_encoder(target);
    // A conversion that cannot be done returns null with the reason in `why`; only running out of
    // memory throws.
    if (!decoder || !encoder) {
        *why = std::string("this FFmpeg cannot convert ") +
               avcodec_get_name(input->codecpar->codec_id) + " into " + avcodec_get_name(target);
        return nullptr;
    }
    conversion->decoder_.reset(avcodec_alloc_context3(decoder));
    conversion->encoder_.reset(avcodec_alloc_context3(encoder));
    conversion->packet_ = MakePacket();
    conversion->buffer_.resize(kMostPacketBytes);
    if (!conversion->decoder_ || !conversion->encoder_ || !conversion->packet_)
        throw HostError("out of memory");
    AVCodecContext* in = conversion->decoder_.get();
    AVCodecContext* out = conversion->encoder_.get();
    // The decoder needs this to turn a packet's duration into the display time that the encoder
    // reads.
    in->pkt_timebase = input->time_base;
    int rc = avcodec_parameters_to_context(in, input->codecpar);
    if (rc >= 0) rc = avcodec_open2(in, decoder, nullptr);
    // The encoder takes the styles of the decoded text from the header the
    // decoder made (ASS's, for every text codec).
    if (rc >= 0 && in->subtitle_header) {
        // The codec context owns this copy and frees it, so it must come from FFmpeg's allocator.
        // The extra zero byte ends the text and is not counted in the size.
        out->subtitle_header = static_cast<uint8_t*>(av_mallocz(in->subtitle_header_size + 1));
        if (!out->subtitle_header) throw HostError("out of memory");
        std::copy(in->subtitle_header, in->subtitle_header + in->subtitle_header_size,
                  out->subtitle_header);
        out->subtitle_header_size = in->subtitle_header_size;
    }
    out->time_base = AVRational{1, 1000};
    if (rc >= 0) rc = avcodec_open2(out, encoder, nullptr);
    if (rc < 0) {
        *why = std::string("cannot convert ") + avcodec_get_name(input->codecpar->codec_id) +
               " into " + avcodec_get_name(target) + ": " + AvError(rc);
        return nullptr;
    }
    return conversion;
}

void TextTrackConversion::WriteInto(AVStream* output) {
    if (avcodec_parameters_from_context(output->codecpar, encoder_.get()) < 0)
        throw HostError("out of memory");
    // Only a request: the muxer may replace it when the header is written.
    output->time_base = encoder_->time_base;
    output_ = output;
}

void TextTrackConversion::Write(const AVPacket* packet,
                                const std::function<void(AVPacket*)>& write) {
    if (packet->pts == AV_NOPTS_VALUE) return;
    AVSubtitle decoded{};
    int got = 0;
    // libavcodec 5.1 takes the packet as non-const; it only reads it.
    if (avcodec_decode_subtitle2(decoder_.get(), &decoded, &got, const_cast<AVPacket*>(packet)) <
            0 ||
        !got)
        return;
    const std::unique_ptr<AVSubtitle, SubtitleFreer> owned(&decoded);
    // An event without rectangles has no text to encode.
    if (decoded.num_rects == 0) return;
    const int size = avcodec_encode_subtitle(encoder_.get(), buffer_.data(),
                                             static_cast<int>(buffer_.size()), &decoded);
    if (size <= 0) return;
    av_packet_unref(packet_.get());
    if (av_new_packet(packet_.get(), size) < 0) throw HostError("out of memory");
    std::copy(buffer_.begin(), buffer_.begin() + size, packet_->data);
    // The muxer may have chosen the stream's time base when it started.
    packet_->pts = av_rescale_q(packet->pts, inputTimeBase_, output_->time_base);
    // Subtitles are not reordered, so decoding and display times agree.
    packet_->dts = packet_->pts;
    // For example, 2500 in 1/1000 units becomes 225000 in 1/90000 units.
    packet_->duration = av_rescale_q(packet->duration, inputTimeBase_, output_->time_base);
    packet_->stream_index = output_->index;
    packet_->flags |= AV_PKT_FLAG_KEY;
    write(packet_.get());
}
