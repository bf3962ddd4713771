#pragma once
// The images of a bitmap subtitle track for the frames of one instance:
// the set on screen is placed for the frame's size once, when it comes on,
// and handed to the compositor for every frame it shows on.

#include <cstdint>
#include <vector>

#include "bitmap/image_placement.h"
#include "bitmap/image_timeline.h"
#include "platform/picture.h"
#include "render/compositor.h"
#include "render/subtitle_image.h"

struct HookContext;
struct PluginOptionValues;

struct BitmapOverlay {
    const ImageTimeline* timeline = nullptr;  // the track's; outlives the overlay
    PlacementChoice choice;
    int32_t shownIndex = -1;  // the set placed below; -1: none
    int32_t placedWidth = 0;  // the frame size it was placed for
    int32_t placedHeight = 0;
    std::vector<PlacedImage> placed;
    std::vector<SubtitleImage> images;  // over `placed`
};

// The images to blend into a width x height frame at `time` (ms); empty
// when nothing is on screen then.
const std::vector<SubtitleImage>& BitmapImagesAt(BitmapOverlay* overlay, int64_t time, int width,
                                                 int height);

// Gives the instance an overlay of `timeline` (which outlives it): the
// option -forced keeps only forced images, all of them when the track is
// flagged forced; -matrix names the frames' Y'CbCr matrix.
void SetUpBitmapOverlay(HookContext* context, const ImageTimeline* timeline, bool trackForced,
                        const PluginOptionValues& options);

// Blends the images on screen at media time `time` (ms; a negative time
// keeps the last frame's; -shift and -fpsfrom/-fpsto map it as they map
// text) into a width x height frame in `format`, in place. The
// frame passes unchanged when the instance has no bitmap overlay, the
// frame is not of the surface's size, or nothing is on screen.
CompositeResult DrawBitmapOverlay(HookContext* context, AVPicture* picture, AVPixelFormat format,
                                  int width, int height, int64_t time);
