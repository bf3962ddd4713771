#pragma once
// One audio stream of the input on its way into the output: copied packet by
// packet when the output container can hold its codec, re-encoded into the
// container's usual audio codec otherwise.

#include <functional>
#include <memory>
#include <string>

#include "host/media/audio_encoder.h"
#include "host/media/ffmpeg_handles.h"

class AudioRoute {
  public:
    using PacketWriter = std::function<void(AVPacket*)>;

    // Adds the output stream for `input` to `output`. Returns null, with a
    // warning in `note`, when the audio cannot go into this container;
    // `note` also says when the stream is re-encoded.
    static std::unique_ptr<AudioRoute> Create(AVFormatContext* output, const AVStream* input,
                                              std::string* note);

    // The audio codec for streams that must be encoded for `format`: AAC
    // where the container takes it (it plays nearly everywhere), else the
    // container's own default.
    static AVCodecID DefaultCodec(const AVOutputFormat* format);

    // A packet of the input stream, written through `write` as output packets.
    void Write(AVPacket* packet, const PacketWriter& write);
    void Finish(const PacketWriter& write);
    // Copied packets left out because their times were damaged.
    int64_t droppedPackets() const { return droppedPackets_; }

  private:
    AudioRoute(const AVStream* input, AVStream* output) : input_(input), output_(output) {}
    void Encoded(AVPacket* packet, const PacketWriter& write);
    bool IsStray(const AVPacket* packet);

    const AVStream* input_;
    AVStream* output_;
    CodecContextPtr decoder_;  // set only when re-encoding
    std::unique_ptr<AudioEncoder> encoder_;
    FramePtr frame_;
    int64_t lastDts_ = AV_NOPTS_VALUE;
    int64_t nextDts_ = AV_NOPTS_VALUE;
    int strayRun_ = 0;
    int64_t droppedPackets_ = 0;
};
