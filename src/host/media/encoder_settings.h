#pragma once
// How the host encodes the video: the --encoder, --crf, --preset, --pix-fmt
// and --format options.

#include <string>

struct EncoderSettings {
    std::string encoder;      // empty: the container's (libx264 where it takes H.264)
    int crf = -1;             // -1: the host's quality default (20 for x264, 31 for VP9)
    std::string preset;       // empty: the encoder's default
    std::string pixelFormat;  // empty: 8-bit 4:2:0 for H.264/HEVC/VP9/AV1, else the source's
    std::string container;    // empty: from the output file's extension
    bool quiet = false;       // --quiet: encoders that print on their own print errors only
};
