#pragma once
// The encoder of the runs of a smart burn: the source's codec (libx264 for
// H.264, libx265 for HEVC), set up so that what it writes matches the
// stream it is spliced into: profile, level, bit depth, chroma format,
// aspect ratio, colour description, no more reordering or reference frames
// than the source's, closed groups of pictures that start with an IDR, and
// parameter sets that do not clash with the source's.

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/encoder_settings.h"
#include "host/media/ffmpeg_handles.h"
#include "host/media/video_format.h"
#include "host/smart/gop_index.h"

struct RunEncoding {
    const AVCodec* codec = nullptr;
    VideoFormat format;  // of the source's frames
    int profile = FF_PROFILE_UNKNOWN;
    int level = FF_LEVEL_UNKNOWN;
    int refs = 0;  // 0: the preset's
    int crf = 0;
    std::string preset;       // --preset, or the runs' own default
    std::string profileName;  // x264's name of the source's profile, empty for HEVC
    std::string params;       // x264-params / x265-params
    bool globalHeader = false;
    std::vector<uint8_t> headers;  // the encoder's extradata: its parameter sets

    // How to encode runs for `index`'s stream of frames `format`, with the
    // user's --crf and --preset; empty `why` when it can, else the reason.
    static RunEncoding For(const GopIndex& index, const AVCodecParameters* source,
                           const VideoFormat& format, const EncoderSettings& settings,
                           bool globalHeader, std::string* why);
    // A new encoder for a run of `frames` frames (0: unknown) sized for
    // `cores` cores (0: all), with no more threads than the encoder takes;
    // SmartFallback when it does not open, HostError when a setting the
    // user gave is refused.
    CodecContextPtr Open(size_t frames = 0, int cores = 0) const;
};

// The quality default of runs: close to the source, so that a run's frames
// away from the text look like the copied frames around them.
constexpr int kSmartDefaultCrf = 16;
