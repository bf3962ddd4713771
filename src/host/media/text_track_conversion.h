#pragma once
// A soft text subtitle track converted into the one text codec a container
// holds (mov_text for MP4 and QuickTime), as ffmpeg converts it: each
// packet decoded into its text and styles, and encoded again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/media/ffmpeg_handles.h"

class TextTrackConversion {
  public:
    // The text codec `format` holds for the text track `input` when it
    // cannot hold the track's own codec; AV_CODEC_ID_NONE when there is
    // none, or the track is no text.
    static AVCodecID TargetFor(const AVOutputFormat* format, const AVStream* input);
    // Sets up the conversion of `input` into `target`; null, with the
    // cause in *why, when this FFmpeg cannot decode or encode them.
    static std::unique_ptr<TextTrackConversion> Create(const AVStream* input, AVCodecID target,
                                                       std::string* why);
    // Makes `output` the stream the converted packets go to, with the
    // encoder's parameters.
    void WriteInto(AVStream* output);

    // Converts a packet of the input track (in its time base) and hands the
    // result, in the output stream's time base, to `write`. A packet that
    // does not decode is left out.
    void Write(const AVPacket* packet, const std::function<void(AVPacket*)>& write);

  private:
    explicit TextTrackConversion(const AVStream* input) : inputTimeBase_(input->time_base) {}

    AVRational inputTimeBase_;
    AVStream* output_ = nullptr;
    CodecContextPtr decoder_;
    CodecContextPtr encoder_;
    PacketPtr packet_;
    std::vector<uint8_t> buffer_;  // what the encoder writes
};
