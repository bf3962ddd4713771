#pragma once
// How the host encodes the video: the --encoder, --crf, --preset, --pix-fmt
// and --format options.

#include <string>

struct EncoderSettings {
    std::string encoder = "libx264";
    int crf = -1;             // -1: the encoder's quality default (20 for x264)
    std::string preset;       // empty: the encoder's default
    std::string pixelFormat;  // empty: the source's, when the encoder takes it
    std::string container;    // empty: from the output file's extension
};
