#pragma once
// The blend of subtitle images into the compositor's working copy: each
// image's pixels are mixed into the BGR24 pixels under them, by the rule of
// the image's kind, and every pixel the blend changes is marked.

#include <cstddef>
#include <cstdint>

#include "platform/picture.h"
#include "render/subtitle_image.h"

// Frame pixels rows [firstRow, lastRow] and columns [firstColumn,
// lastColumn], inclusive; empty when either range is.
struct FrameArea {
    int32_t firstRow;
    int32_t lastRow;
    int32_t firstColumn;
    int32_t lastColumn;
    bool Empty() const { return firstRow > lastRow || firstColumn > lastColumn; }
};

// The smallest area of a width x height frame that holds every image's
// part inside the frame; images without pixels take no room.
FrameArea AreaOfImages(const SubtitleImage* images, size_t count, int width, int height);

// Where the blend writes: the BGR24 working copy and the cover mask (one
// byte per pixel, `width` bytes a row, top row first), both frame-sized.
struct BlendTarget {
    const AVPicture* working;
    uint8_t* mask;
    int32_t width;
    int32_t height;
};

// Clears the mask inside `area`, then blends the images in list order into
// the working copy and sets the mask to 1 for every pixel a blend changes.
// `area` holds every image (AreaOfImages).
void BlendImages(const BlendTarget& target, const FrameArea& area, const SubtitleImage* images,
                 size_t count);

// Whether every image is an alpha mask, which BlendMasksIntoYuv420 takes.
bool AllAlphaMasks(const SubtitleImage* images, size_t count);

// Blends alpha masks straight into a planar YUV 4:2:0 frame of width x
// height, the way the working copy would have them: each mask's colour in
// limited-range BT.601, luma by each pixel's weight, chroma by the mean
// weight of the pixels a chroma sample covers. Samples no mask covers keep
// their bits.
void BlendMasksIntoYuv420(const AVPicture& frame, int width, int height,
                          const SubtitleImage* images, size_t count);
