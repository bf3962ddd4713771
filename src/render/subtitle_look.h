#pragma once
// A look: what draws subtitles for one plug-in instance (the plain text
// look, the styled look, bitmap subtitles). Each hands the compositor the
// images of a frame; none of them writes into frames itself.

#include <cstdint>
#include <vector>

#include "platform/ycbcr_coding.h"
#include "render/subtitle_image.h"

// The frame a look draws for: its size, and the coding the compositor
// blends its images' colours in.
struct LookFrame {
    int32_t width;
    int32_t height;
    ColourCoding coding;
};

class SubtitleLook {
  public:
    SubtitleLook() = default;
    SubtitleLook(const SubtitleLook&) = delete;
    SubtitleLook& operator=(const SubtitleLook&) = delete;
    virtual ~SubtitleLook() = default;

    // The images shown at media time `time` (milliseconds; a negative time
    // is the last frame's) on `frame`, in drawing order, valid until the
    // next call; null when nothing is shown, the frame is not of the size
    // the look draws for, or the drawing failed.
    virtual const std::vector<SubtitleImage>* ImagesAt(int64_t time, const LookFrame& frame) = 0;
};
