/*
 * Carries one input audio stream into the output, either by copying its packets or by decoding and
 * encoding them again. Create makes that choice once: it tries the container with the stream's own
 * parameters, and if they are refused it sets up a decoder and an AudioEncoder, or gives up with a
 * null route. From then on encoder_ being set is the switch: without it Write filters packets
 * through IsStray and retimes them, with it they go through the decoder, the encoder and Encoded.
 * Create adds a stream, so it must run before the output's header is written; Finish belongs after
 * the last Write and before the trailer.
 */
#include "host/media/audio_route.h"

#include <algorithm>
#include <cstring>
#include <iterator>

extern "C" {
#include <libavutil/log.h>
}

#include "host/run/host_error.h"

namespace {
// Whether a muxer accepts a stream with these parameters: the header of a
// scratch file in memory holding only that stream is written.
bool HeaderTakes(const AVOutputFormat* format, const AVCodecParameters* par, AVRational timeBase) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0 || !raw) return false;
    // Owns the context from here on, so the early returns below free it.
    OutputFormatPtr scratch(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, par) < 0) return false;
    // The tag belongs to the input's container and may be unknown to this one, which would make
    // the muxer refuse the codec; zero lets it choose its own. Create does the same for the real
    // stream.
    stream->codecpar->codec_tag = 0;
    stream->time_base = timeBase;
    if (!(format->flags & AVFMT_NOFILE) && avio_open_dyn_buf(&raw->pb) < 0) return false;
    // A refusal is an ordinary answer here, so the library's error text is silenced. The level is
    // global to the process and is put back whatever the header call returns.
    int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    int rc = avformat_write_header(raw, nullptr);
    av_log_set_level(level);
    // A memory buffer needs its own close call, which hands over the bytes to be freed. Clearing
    // pb afterwards keeps OutputFormatDeleter from closing it a second time.
    if (raw->pb) {
        uint8_t* bytes = nullptr;
        avio_close_dyn_buf(raw->pb, &bytes);
        av_free(bytes);
        raw->pb = nullptr;
    }
    return rc >= 0;
}

// The container's own answer where it has one; its header decides where it
// has none or where it lists a codec it then refuses (experimental ones).
bool ContainerTakes(const AVOutputFormat* format, const AVStream* input) {
    AVCodecID codec = input->codecpar->codec_id;
    // Zero is a definite no. A negative result means the muxer cannot tell, so it goes on to the
    // checks below just as a yes does.
    if (avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 0) return false;
    // MPEG-TS writes any other codec as private data that no player plays.
    if (!std::strcmp(format->name, "mpegts")) {
        static const AVCodecID kTransportAudio[] = {
            AV_CODEC_ID_MP2,  AV_CODEC_ID_MP3,  AV_CODEC_ID_AAC, AV_CODEC_ID_AAC_LATM,
            AV_CODEC_ID_AC3,  AV_CODEC_ID_EAC3, AV_CODEC_ID_DTS, AV_CODEC_ID_TRUEHD,
            AV_CODEC_ID_OPUS, AV_CODEC_ID_S302M};
        if (std::find(std::begin(kTransportAudio), std::end(kTransportAudio), codec) ==
            std::end(kTransportAudio))
            return false;
    }
    return HeaderTakes(format, input->codecpar, input->time_base);
}

// The input stream's tags but its length, which the muxer writes itself
// where it can and which a segment would get wrong.
void CopyStreamTags(AVStream* output, const AVStream* input) {
    av_dict_copy(&output->metadata, input->metadata, 0);
    // Setting a null value removes the key from the dictionary.
    av_dict_set(&output->metadata, "DURATION", nullptr, 0);
}

// Returns null when there is no decoder, when memory runs out or when the decoder refuses the
// parameters; Create turns all of these into a note and drops the stream instead of failing.
CodecContextPtr OpenDecoder(const AVStream* input) {
    const AVCodec* codec = avcodec_find_decoder(input->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->codecpar) < 0)
        return nullptr;
    // Tells the decoder the unit of the packet times, which it needs when it shifts a frame's
    // time, for instance after skipping priming samples.
    decoder->pkt_timebase = input->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
    return decoder;
}
}  // namespace

// May return AV_CODEC_ID_NONE for a format without default audio, which Create checks for. The
// query must equal 1 because a negative "unknown" would also count as true.
AVCodecID AudioRoute::DefaultCodec(const AVOutputFormat* format) {
    // MPEG-TS answers no codec query, but carries AAC.
    bool takesAac = avformat_query_codec(format, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) == 1 ||
                    !std::strcmp(format->name, "mpegts");
    return takesAac ? AV_CODEC_ID_AAC : format->audio_codec;
}

// A null result leaves `output` without a new stream, since both such returns come before
// avformat_new_stream. The route keeps plain pointers to `input` and the new stream, so both
// format contexts must outlive it. `note` stays untouched when the stream is copied.
std::unique_ptr<AudioRoute> AudioRoute::Create(AVFormatContext* output, const AVStream* input,
                                               std::string* note) {
    const AVCodecParameters* par = input->codecpar;
    const char* codecName = avcodec_get_name(par->codec_id);
    std::string label = "audio stream " + std::to_string(input->index) + " (" + codecName + ")";
    if (ContainerTakes(output->oformat, input)) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, par) < 0)
            throw HostError("out of memory setting up the audio");
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->time_base;
        stream->disposition = input->disposition;
        CopyStreamTags(stream, input);
        return std::unique_ptr<AudioRoute>(new AudioRoute(input, stream));
    }
    AVCodecID target = DefaultCodec(output->oformat);
    if (target == AV_CODEC_ID_NONE || !avcodec_find_encoder(target)) {
        *note = label + " dropped: the " + output->oformat->name + " container cannot hold it";
        return nullptr;
    }
    CodecContextPtr decoder = OpenDecoder(input);
    if (!decoder) {
        *note = label + " dropped: it cannot be decoded for re-encoding";
        return nullptr;
    }
    bool globalHeader = output->oformat->flags & AVFMT_GLOBALHEADER;
    // Built before the output stream is added: if the encoder throws, no half-configured stream is
    // left in `output`. The decoder's rate and layout become the encoder's settings.
    auto encoder = std::make_unique<AudioEncoder>(target, decoder->sample_rate, decoder->ch_layout,
                                                  globalHeader);
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder->context()) < 0)
        throw HostError("out of memory setting up the audio");
    stream->time_base = encoder->context()->time_base;
    stream->disposition = input->disposition;
    CopyStreamTags(stream, input);
    *note = label + " re-encoded as " + avcodec_get_name(target) + ": the " +
            output->oformat->name + " container cannot hold " + codecName;
    std::unique_ptr<AudioRoute> route(new AudioRoute(input, stream));
    route->decoder_ = std::move(decoder);
    route->encoder_ = std::move(encoder);
    route->frame_ = MakeFrame();
    if (!route->frame_) throw HostError("out of memory setting up the audio");
    return route;
}

// Tells whether a packet to be copied has a time that does not fit the stream so far, and updates
// the timeline when it does fit. A packet without a dts passes and changes nothing.
bool AudioRoute::IsStray(const AVPacket* packet) {
    constexpr int64_t kLargestJumpUs = 10 * 1000000;
    constexpr int kStraysBeforeNewTimeline = 5;
    if (packet->dts == AV_NOPTS_VALUE) return false;
    if (lastDts_ != AV_NOPTS_VALUE) {
        // Measured from where the last accepted packet ended. With a 1/1000 time base, a packet at
        // 1000 lasting 20 sets nextDts_ to 1020; one at 12000 is then 10.98 s ahead and counts as
        // a jump.
        int64_t jumpUs = av_rescale_q(packet->dts - nextDts_, input_->time_base, AV_TIME_BASE_Q);
        // Five strays in a row are dropped; if the sixth is still far ahead it is accepted and
        // becomes the new timeline. Times at or before lastDts_ are dropped however long the run
        // is.
        bool jumped = jumpUs > kLargestJumpUs && strayRun_ < kStraysBeforeNewTimeline;
        // Muxers take only rising times.
        if (jumped || packet->dts <= lastDts_) {
            ++strayRun_;
            return true;
        }
    }
    strayRun_ = 0;
    lastDts_ = packet->dts;
    nextDts_ = packet->dts + std::max<int64_t>(packet->duration, 0);
    return false;
}

void AudioRoute::Write(AVPacket* packet, const PacketWriter& write) {
    if (!encoder_) {
        // A packet whose time goes back or leaps far ahead is damaged and
        // dropped; a stream that really leaps goes on from the new time.
        if (IsStray(packet)) {
            ++droppedPackets_;
            return;
        }
        // The output stream's time base is read for each packet because the muxer may change it
        // when it writes the header.
        av_packet_rescale_ts(packet, input_->time_base, output_->time_base);
        packet->stream_index = output_->index;
        // The byte position refers to the input file and means nothing in the output.
        packet->pos = -1;
        write(packet);
        return;
    }
    // A damaged audio packet is skipped, as players do; the video goes on.
    if (avcodec_send_packet(decoder_.get(), packet) < 0) return;
    auto sink = [&](AVPacket* encoded) { Encoded(encoded, write); };
    // One packet can yield several frames or none. Taking them all leaves the decoder ready to
    // accept the next packet.
    while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
        encoder_->Write(frame_.get(), input_->time_base, sink);
        av_frame_unref(frame_.get());
    }
}

// A copied stream holds nothing back, so only a re-encoded one has work here.
void AudioRoute::Finish(const PacketWriter& write) {
    if (!encoder_) return;
    auto sink = [&](AVPacket* encoded) { Encoded(encoded, write); };
    // The null packet makes the decoder give out the frames it still holds. They must reach the
    // encoder before it is finished, or the end of the audio would be lost.
    avcodec_send_packet(decoder_.get(), nullptr);
    while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
        encoder_->Write(frame_.get(), input_->time_base, sink);
        av_frame_unref(frame_.get());
    }
    encoder_->Finish(sink);
}

// Last step for packets from the encoder: their times leave the encoder's time base for the
// stream's, and the stream index is set for the muxer.
void AudioRoute::Encoded(AVPacket* packet, const PacketWriter& write) {
    av_packet_rescale_ts(packet, encoder_->context()->time_base, output_->time_base);
    packet->stream_index = output_->index;
    write(packet);
}
