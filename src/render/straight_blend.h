#pragma once
// The blend of subtitle images straight into a frame's own samples, in the
// frame's own coding: each image colour is coded with the frame's matrix and
// range (or as R'G'B') at the frame's bit depth, and every covered sample is
// mixed towards it by the pixel's weight. A subsampled colour difference
// sample becomes the mean, over the pixels it serves, of the colour each of
// them blends to, an uncovered pixel counting with the frame's own colour.
// Samples none of whose pixels an image covers keep every bit.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture.h"
#include "platform/ycbcr_coding.h"
#include "render/subtitle_image.h"

// Whether frames in `format` are blended straight: Y'CbCr (planar,
// semi-planar or packed, any subsampling), R'G'B' and grey, with or
// without alpha, whose samples are whole words of 8 to 16 bits. Palettes,
// bit streams, Bayer mosaics, floating point and XYZ are not.
bool BlendsStraight(AVPixelFormat format);

// Where a straight blend writes: the frame (width x height in `format`,
// which BlendsStraight takes) and its coding, and the scratch it keeps.
struct StraightTarget {
    const AVPicture* frame;
    AVPixelFormat format;
    ColourCoding coding;
    int32_t width;
    int32_t height;
    uint8_t* mask;                      // width x height bytes, top row first: set where covered
    std::vector<int32_t>* pixelChroma;  // grown as the blend needs
};

// Blends the images in list order into the frame.
void BlendStraight(const StraightTarget& target, const SubtitleImage* images, size_t count);
