#pragma once
// Places the rectangles of an image set on a frame: each palette bitmap is
// turned into premultiplied RGBA and scaled from the subtitle canvas to the
// frame, the canvas covering the whole frame (a 1920x1080 canvas on a
// 1280x720 frame shrinks by two thirds; a 720x480 canvas on an anamorphic
// 720x480 frame keeps its pixels).

#include <optional>
#include <vector>

#include "bitmap/image_set.h"
#include "bitmap/placed_image.h"

struct PlacementChoice {
    bool forcedOnly = false;   // only the rectangles flagged forced are placed
    bool trackForced = false;  // every rectangle counts as forced
    // The frame's Y'CbCr matrix; none: the one the stream's palette is in.
    std::optional<YcbcrMatrix> frameMatrix;
    // The matrix the compositor converts the frame's samples with.
    YcbcrMatrix workingMatrix = YcbcrMatrix::kBt601;
};

// The set's rectangles on a frameWidth x frameHeight frame, clipped to it;
// rectangles that fall wholly outside are left out. Their colours are the
// stream's, in the frame's matrix, as the compositor's working copy holds
// them.
std::vector<PlacedImage> PlaceOnFrame(const ImageSet& set, int frameWidth, int frameHeight,
                                      const PlacementChoice& choice);
