/*
 * Converts decoded audio to what an encoder accepts and hands the encoded packets to a sink. Write
 * resamples each frame into a FIFO, EncodeQueued cuts the FIFO into chunks of the encoder's size,
 * and Send passes a chunk to the encoder and its packets to the sink. Finish must come last, as it
 * encodes the remainder and ends the encoder's stream. Timestamps start from the first frame
 * written and then advance by the number of samples encoded.
 */
#include "host/media/audio_encoder.h"

#include <string>

#include "host/run/host_error.h"

namespace {
AVSampleFormat PickSampleFormat(const AVCodec* codec) {
    // The first format the codec lists, or 16-bit samples when it lists none; Resample converts to
    // it whatever the input has.
    return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
}

int PickSampleRate(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates) return wanted;
    int best = codec->supported_samplerates[0];
    // The list ends with a 0. With 48000, 24000 and 16000 on offer, a wanted 44100 picks 48000,
    // which is 3900 away; on a tie the earlier entry stays.
    for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == wanted) return wanted;
        if (std::abs(*r - wanted) < std::abs(best - wanted)) best = *r;
    }
    return best;
}
}  // namespace

AudioEncoder::AudioEncoder(AVCodecID codecId, int sampleRate, const AVChannelLayout& layout,
                           bool globalHeader) {
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec) throw HostError(std::string("no audio encoder for ") + avcodec_get_name(codecId));
    encoder_.reset(avcodec_alloc_context3(codec));
    packet_ = MakePacket();
    chunk_ = MakeFrame();
    if (!encoder_ || !packet_ || !chunk_) throw HostError("out of memory");
    encoder_->sample_fmt = PickSampleFormat(codec);
    encoder_->sample_rate = PickSampleRate(codec, sampleRate > 0 ? sampleRate : 48000);
    // A layout that cannot be copied or has no channels falls back to stereo.
    if (av_channel_layout_copy(&encoder_->ch_layout, &layout) < 0 ||
        encoder_->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&encoder_->ch_layout, 2);
    // A layout not in native order is replaced by the default one for the same number of channels,
    // so the channel count survives but a custom order does not.
    if (encoder_->ch_layout.order != AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_default(&encoder_->ch_layout, encoder_->ch_layout.nb_channels);
    // One tick is one sample, which lets EncodeQueued advance timestamps by simply adding sample
    // counts.
    encoder_->time_base = AVRational{1, encoder_->sample_rate};
    // Has to be set before the encoder is opened, since the stream headers are produced then.
    if (globalHeader) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(encoder_.get(), codec, nullptr);
    if (rc < 0)
        throw HostError(std::string("cannot open the audio encoder ") + codec->name + ": " +
                        AvError(rc));
    // frame_size is known only once the encoder is open. An encoder that takes any frame size
    // leaves chunkSamples_ at its initial value.
    if (encoder_->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        chunkSamples_ = encoder_->frame_size;
    // The last argument is only a starting capacity; the FIFO grows when more is written.
    fifo_.reset(
        av_audio_fifo_alloc(encoder_->sample_fmt, encoder_->ch_layout.nb_channels, chunkSamples_));
    if (!fifo_) throw HostError("out of memory");
}

void AudioEncoder::Resample(const AVFrame* frame) {
    // A stream may change its layout or rate midway: the resampler must read
    // exactly the planes the frame has.
    bool sameInput = resampler_ && frame->format == inputFormat_ &&
                     frame->sample_rate == inputRate_ &&
                     !av_channel_layout_compare(&frame->ch_layout, &inputLayout_);
    if (!sameInput) {
        resampler_.reset();
        inputFormat_ = frame->format;
        inputRate_ = frame->sample_rate;
        av_channel_layout_uninit(&inputLayout_);
        if (av_channel_layout_copy(&inputLayout_, &frame->ch_layout) < 0)
            throw HostError("out of memory converting audio");
        SwrContext* swr = nullptr;
        int rc = swr_alloc_set_opts2(
            &swr, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
            const_cast<AVChannelLayout*>(&frame->ch_layout),
            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        // Ownership is taken before `rc` is looked at, so the context is freed if the next line
        // throws.
        resampler_.reset(swr);
        if (rc < 0 || swr_init(swr) < 0)
            throw HostError("cannot convert the audio for the encoder");
    }
    // An upper bound that includes samples the resampler still holds from earlier calls, so the
    // output buffer is big enough for both.
    int capacity = swr_get_out_samples(resampler_.get(), frame->nb_samples);
    if (capacity <= 0) return;
    uint8_t** planes = nullptr;
    int rc = av_samples_alloc_array_and_samples(&planes, nullptr, encoder_->ch_layout.nb_channels,
                                                capacity, encoder_->sample_fmt, 0);
    if (rc < 0) throw HostError("out of memory converting audio");
    int converted =
        swr_convert(resampler_.get(), planes, capacity,
                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted > 0)
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), converted);
    // All planes share one block that starts at planes[0], so it is freed first and then the
    // pointer array. The conversion error is thrown only after both are released.
    av_freep(&planes[0]);
    av_freep(&planes);
    if (converted < 0) throw HostError("cannot convert the audio for the encoder");
}

void AudioEncoder::Write(const AVFrame* frame, AVRational timeBase, const PacketSink& sink) {
    // Only the first frame sets the clock: a pts of 500 in milliseconds becomes 24000 at 48000 Hz,
    // and a missing pts becomes 0. Timestamps of later frames are not read.
    if (nextPts_ == AV_NOPTS_VALUE)
        nextPts_ = frame->pts == AV_NOPTS_VALUE
                       ? 0
                       : av_rescale_q(frame->pts, timeBase, encoder_->time_base);
    Resample(frame);
    EncodeQueued(false, sink);
}

void AudioEncoder::Finish(const PacketSink& sink) {
    // Sends what is left even if it is shorter than a chunk; the null frame then makes the encoder
    // release its delayed packets. No more audio can be written after that.
    EncodeQueued(true, sink);
    Send(nullptr, sink);
}

void AudioEncoder::EncodeQueued(bool all, const PacketSink& sink) {
    for (;;) {
        int queued = av_audio_fifo_size(fifo_.get());
        // With chunks of 1024 and 2500 samples queued, two chunks go out and 452 samples wait for
        // the next Write; with `all` they follow as a short last chunk.
        if (queued <= 0 || (!all && queued < chunkSamples_)) return;
        int take = std::min(queued, chunkSamples_);
        // Each chunk gets a fresh buffer, because the encoder may still hold a reference to the
        // last one. The unref also clears the format, rate and layout, so they are set again.
        av_frame_unref(chunk_.get());
        chunk_->nb_samples = take;
        chunk_->format = encoder_->sample_fmt;
        chunk_->sample_rate = encoder_->sample_rate;
        av_channel_layout_copy(&chunk_->ch_layout, &encoder_->ch_layout);
        if (av_frame_get_buffer(chunk_.get(), 0) < 0) throw HostError("out of memory");
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(chunk_->data), take);
        chunk_->pts = nextPts_ == AV_NOPTS_VALUE ? 0 : nextPts_;
        nextPts_ = chunk_->pts + take;
        Send(chunk_.get(), sink);
    }
}

void AudioEncoder::Send(const AVFrame* frame, const PacketSink& sink) {
    int rc = avcodec_send_frame(encoder_.get(), frame);
    if (rc < 0 && rc != AVERROR_EOF)
        throw HostError(std::string("audio encoding failed: ") + AvError(rc));
    // Taking out every packet that is ready leaves the encoder able to accept the next frame.
    // EAGAIN means it wants more input, EOF that it is fully drained.
    for (;;) {
        rc = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) throw HostError(std::string("audio encoding failed: ") + AvError(rc));
        // The sink only borrows the packet, which is cleared and reused right after the call; to
        // keep the data it must take its own reference or move it out.
        sink(packet_.get());
        av_packet_unref(packet_.get());
    }
}
