/*
 * Carries one input audio stream into the output, either by copying its packets or by decoding and
 * re-encoding them when the container does not accept the codec. Create makes that choice once,
 * and the presence of encoder_ records it for Write and Finish. Finish must follow the last Write,
 * since the decoder and encoder may still hold audio.
 */
#include "host/audio_route.h"

#include "host/host_error.h"

namespace {
// The query returns 1 for yes, 0 for no and a negative value when the muxer cannot tell; only a
// definite yes allows copying.
bool ContainerTakes(const AVOutputFormat* format, AVCodecID codec) {
    return avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

CodecContextPtr OpenDecoder(const AVStream* input) {
    const AVCodec* codec = avcodec_find_decoder(input->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->codecpar) < 0)
        return nullptr;
    // Tells the decoder the unit of the packet timestamps it will receive.
    decoder->pkt_timebase = input->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
    return decoder;
}
}  // namespace

// Returns a copying route, a re-encoding route, or null when the stream is dropped. `note` is
// written only in the last two cases; a failed stream set-up throws instead.
std::unique_ptr<AudioRoute> AudioRoute::Create(AVFormatContext* output, const AVStream* input,
                                               std::string* note) {
    const AVCodecParameters* par = input->codecpar;
    const char* codecName = avcodec_get_name(par->codec_id);
    std::string label = "audio stream " + std::to_string(input->index) + " (" + codecName + ")";
    if (ContainerTakes(output->oformat, par->codec_id)) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, par) < 0)
            throw HostError("out of memory setting up the audio");
        // The tag belongs to the input container and may be invalid in this one; zero lets the
        // muxer choose its own.
        stream->codecpar->codec_tag = 0;
        // Only a hint: the muxer may change it when writing the header, which is why Write
        // rescales to output_->time_base for each packet.
        stream->time_base = input->time_base;
        stream->disposition = input->disposition;
        av_dict_copy(&stream->metadata, input->metadata, 0);
        return std::unique_ptr<AudioRoute>(new AudioRoute(input, stream));
    }
    AVCodecID target = output->oformat->audio_codec;
    if (target == AV_CODEC_ID_NONE || !avcodec_find_encoder(target)) {
        *note = label + " dropped: the " + output->oformat->name + " container cannot hold it";
        return nullptr;
    }
    // The decoder is opened before any output stream is added, so a dropped input leaves no empty
    // stream behind.
    CodecContextPtr decoder = OpenDecoder(input);
    if (!decoder) {
        *note = label + " dropped: it cannot be decoded for re-encoding";
        return nullptr;
    }
    // Such containers keep codec headers in the stream's extradata rather than in the packets, and
    // the encoder has to know this before it opens.
    bool globalHeader = output->oformat->flags & AVFMT_GLOBALHEADER;
    auto encoder = std::make_unique<AudioEncoder>(target, decoder->sample_rate, decoder->ch_layout,
                                                  globalHeader);
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder->context()) < 0)
        throw HostError("out of memory setting up the audio");
    stream->time_base = encoder->context()->time_base;
    stream->disposition = input->disposition;
    av_dict_copy(&stream->metadata, input->metadata, 0);
    *note = label + " re-encoded as " + avcodec_get_name(target) + ": the " +
            output->oformat->name + " container cannot hold " + codecName;
    std::unique_ptr<AudioRoute> route(new AudioRoute(input, stream));
    route->decoder_ = std::move(decoder);
    route->encoder_ = std::move(encoder);
    route->frame_ = MakeFrame();
    if (!route->frame_) throw HostError("out of memory setting up the audio");
    return route;
}

void AudioRoute::Write(AVPacket* packet, const PacketWriter& write) {
    if (!encoder_) {
        av_packet_rescale_ts(packet, input_->time_base, output_->time_base);
        packet->stream_index = output_->index;
        // The byte position in the input file means nothing in the output, so it is marked
        // unknown.
        packet->pos = -1;
        write(packet);
        return;
    }
    // A damaged audio packet is skipped, as players do; the video goes on.
    if (avcodec_send_packet(decoder_.get(), packet) < 0) return;
    auto sink = [&](AVPacket* encoded) { Encoded(encoded, write); };
    // One packet may give no frame or several. Taking them all leaves the decoder ready to accept
    // the next packet.
    while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
        encoder_->Write(frame_.get(), input_->time_base, sink);
        av_frame_unref(frame_.get());
    }
}

void AudioRoute::Finish(const PacketWriter& write) {
    if (!encoder_) return;
    auto sink = [&](AVPacket* encoded) { Encoded(encoded, write); };
    // A null packet starts draining: the decoder hands out its delayed frames, which must reach
    // the encoder before that is finished in turn.
    avcodec_send_packet(decoder_.get(), nullptr);
    while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
        encoder_->Write(frame_.get(), input_->time_base, sink);
        av_frame_unref(frame_.get());
    }
    encoder_->Finish(sink);
}

void AudioRoute::Encoded(AVPacket* packet, const PacketWriter& write) {
    // With an encoder time base of 1/48000 and a stream one of 1/1000, timestamp 1024 becomes 21.
    av_packet_rescale_ts(packet, encoder_->context()->time_base, output_->time_base);
    packet->stream_index = output_->index;
    write(packet);
}
