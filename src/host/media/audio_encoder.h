#pragma once
// Encodes audio frames of any sample format, rate and channel layout with
// one encoder: resamples to what the encoder takes and cuts the samples into
// the encoder's frame size.

#include <cstdint>
#include <functional>

#include "host/media/ffmpeg_handles.h"

class AudioEncoder {
  public:
    using PacketSink = std::function<void(AVPacket*)>;

    // HostError when the encoder is missing or refuses the settings.
    AudioEncoder(AVCodecID codecId, int sampleRate, const AVChannelLayout& layout,
                 bool globalHeader);
    ~AudioEncoder() { av_channel_layout_uninit(&inputLayout_); }
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    AVCodecContext* context() const { return encoder_.get(); }
    // Queues `frame` (pts in `timeBase`, or none) and hands every finished
    // packet, with pts in the encoder's time base, to `sink`.
    void Write(const AVFrame* frame, AVRational timeBase, const PacketSink& sink);
    // Encodes what is queued and drains the encoder.
    void Finish(const PacketSink& sink);

  private:
    void Resample(const AVFrame* frame);
    void EncodeQueued(bool all, const PacketSink& sink);
    void Send(const AVFrame* frame, const PacketSink& sink);

    CodecContextPtr encoder_;
    SwrPtr resampler_;
    AudioFifoPtr fifo_;
    FramePtr chunk_;
    PacketPtr packet_;
    int chunkSamples_ = 1024;
    int64_t nextPts_ = AV_NOPTS_VALUE;
    int inputFormat_ = -1;
    int inputRate_ = 0;
    AVChannelLayout inputLayout_{};
};
