#pragma once
// The images of a bitmap subtitle track for the frames of one instance:
// the set on screen is placed for the frame's size and colour coding once,
// when it comes on, and handed to the compositor for every frame it shows
// on.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bitmap/image_pixels.h"
#include "bitmap/image_placement.h"
#include "bitmap/image_timeline.h"
#include "platform/ycbcr_coding.h"
#include "render/subtitle_image.h"
#include "render/subtitle_look.h"

struct HookContext;
struct PluginOptionValues;

struct BitmapOverlay {
    const ImageTimeline* timeline = nullptr;  // the track's; outlives the overlay
    // The pictures of the timeline's sets, decoded as they are shown; null
    // when its sets hold their pixels.
    std::unique_ptr<ImagePixels> pixels;
    PlacementChoice choice;
    // The frames' Y'CbCr matrix (-matrix), which the palettes are coded
    // for; none: each stream's own.
    std::optional<YcbcrMatrix> frameMatrix;
    int32_t shownIndex = -1;  // the set placed below; -1: none
    LookFrame placedFor{};    // the frame it was placed for
    std::vector<PlacedImage> placed;
    std::vector<SubtitleImage> images;  // over `placed`
};

// The images to blend into `frame` at `time` (ms); empty when nothing is
// on screen then.
const std::vector<SubtitleImage>& BitmapImagesAt(BitmapOverlay* overlay, int64_t time,
                                                 const LookFrame& frame);

// Gives the instance an overlay of `timeline` (which outlives it), and
// bitmap subtitles for its look: the option -forced keeps only forced
// images, all of them when the track is flagged forced; -matrix names the
// frames' Y'CbCr matrix.
void SetUpBitmapOverlay(HookContext* context, const ImageTimeline* timeline, bool trackForced,
                        const PluginOptionValues& options);
