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
    // The coding the palette's colours are meant for; none: the one the
    // stream's palette is in (its matrix, studio range).
    std::optional<ColourCoding> paletteCoding;
    // The coding the compositor blends the colours in.
    ColourCoding target = kWorkingCoding;
};

// The set's rectangles on a frameWidth x frameHeight frame, clipped to it;
// rectangles that fall wholly outside are left out. Their colours are the
// stream's, recoded from the palette's coding for the compositor's.
std::vector<PlacedImage> PlaceOnFrame(const ImageSet& set, int frameWidth, int frameHeight,
                                      const PlacementChoice& choice);
