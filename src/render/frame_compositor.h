#pragma once
// The compositor: the record one plug-in instance keeps for blending
// subtitle images into its frames, and the per-frame operation that does
// it, whatever the frame's pixel format and whichever look made the images.
//
// A frame whose Y'CbCr coding the host names, in a format whose samples the
// compositor reads and writes itself (planar or packed YUV at 8 to 16 bits,
// with or without alpha, RGB, grey), is blended straight into its own
// samples in its own matrix and range. Any other frame goes the way of the
// BGR24 working copy: only the part of the frame that the images cover is
// converted into it and back, and only the samples that blended pixels
// cover are written into the frame. Either way every other sample keeps
// its bits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/picture.h"
#include "platform/ycbcr_coding.h"
#include "render/format_bridge.h"
#include "render/subtitle_image.h"

struct SwsContext;

struct Compositor {
    int32_t width;  // the size of the frames it composites
    int32_t height;
    // Converters between another format than YUV 4:2:0 and the band, and
    // the copy of that frame's rows, for the working copy's way.
    FormatBridge bridge;
    // The BGR24 working copy, frame-sized, and its converters from and to
    // the band: a render state's when one lends them (LendWorkingCopy),
    // else the compositor's own, made at first need.
    AVPicture* workingPicture;
    SwsContext** toBgrContext;
    SwsContext** toYuvContext;
    AVPicture ownWorkingPicture;
    SwsContext* ownToBgrContext;
    SwsContext* ownToYuvContext;
    // YUV 4:2:0 at the frame size with aligned rows, made at first need: the
    // rows of the frame being composited, converted from and back into here.
    AVPicture bandPicture;
    // width x height bytes, top row first: 1 where the last blend covered a
    // pixel, 0 elsewhere, inside the area the images cover.
    uint8_t* coverMask;
    // The blend straight into a frame with subsampled chroma: the colour
    // difference samples each covered pixel's blend gives, two per pixel
    // of the chroma row being blended, before their mean is taken.
    std::vector<int32_t> pixelChroma;
};

// A compositor for frames of width x height, or null when it cannot be
// made (no pixels, a size too large to address, or no memory).
Compositor* CreateCompositor(int width, int height);

// Frees the compositor and what it owns; null is allowed.
void DestroyCompositor(Compositor* compositor);

// Has the compositor use `picture` (BGR24 at its size) and the two
// converters, which the caller keeps, as its working copy.
void LendWorkingCopy(Compositor* compositor, AVPicture* picture, SwsContext** toBgrContext,
                     SwsContext** toYuvContext);

// How the images of a frame are blended: straight into the frame's samples
// or through the working copy, and the coding their colours are blended
// in, for which the looks make them.
struct CompositeTarget {
    AVPixelFormat format;
    int32_t width;  // the frame's size
    int32_t height;
    bool straight;        // into the frame's own samples
    ColourCoding coding;  // the frame's own when straight; else the working copy's
};

// The target for a width x height frame in `format` whose samples are coded with
// `frameCoding` (none: not known, then every frame takes the working
// copy's way, as without a host that names it). Full-range formats
// (YUVJ) are full range whatever the coding says; R'G'B' frames are R'G'B'.
CompositeTarget TargetFor(AVPixelFormat format, int width, int height,
                          const std::optional<ColourCoding>& frameCoding);

enum class CompositeResult {
    kDone,                // composited, or nothing to composite
    kNoWorkingConverter,  // frame format -> YUV 4:2:0 cannot be made
    kNoReturnConverter,   // YUV 4:2:0 -> frame format cannot be made
    kFailed,              // a buffer or a conversion failed
};

// Blends `images` in list order into `frame`, a picture in `target.format`;
// a frame of another size than the compositor's passes untouched. A
// palettised frame gets, for each covered pixel, the palette entry nearest
// to its composited colour. Through the working copy the frame is written
// only when everything succeeded.
CompositeResult CompositeImages(Compositor* compositor, AVPicture* frame,
                                const CompositeTarget& target, const SubtitleImage* images,
                                size_t count);
