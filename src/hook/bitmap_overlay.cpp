/*
 * Turns the image set that is on screen at a given time into images the compositor can blend, and
 * keeps them in the overlay until the set, the frame size or the colour coding changes.
 * SetUpBitmapOverlay installs the overlay in the context; BitmapImagesAt then updates it frame by
 * frame. What BitmapImagesAt returns is the overlay's own list, so it holds only until a later
 * call places another set.
 */
#include "hook/bitmap_overlay.h"

#include <memory>

#include "hook/frame_coding.h"
#include "hook/hook_context.h"
#include "hook/options.h"
#include "hook/overlay.h"

namespace {

constexpr int kRgbaBytes = 4;
constexpr int kNothingPlaced = -2;  // no index ActiveAt gives

// Borrows the pixels: the image points into placed.rgba, so it is valid only while that
// PlacedImage exists unchanged. Rows are tightly packed, so a width of 10 gives a stride of 40
// bytes.
SubtitleImage ImageOf(const PlacedImage& placed) {
    SubtitleImage image{};
    image.kind = SubtitleImageKind::kPremultipliedRgba;
    image.x = placed.x;
    image.y = placed.y;
    image.width = placed.width;
    image.height = placed.height;
    image.stride = static_cast<ptrdiff_t>(placed.width) * kRgbaBytes;
    image.pixels = placed.rgba.data();
    return image;
}

bool SameFrame(const LookFrame& a, const LookFrame& b) {
    return a.width == b.width && a.height == b.height && a.coding == b.coding;
}

}  // namespace

const std::vector<SubtitleImage>& BitmapImagesAt(BitmapOverlay* overlay, int64_t time,
                                                 const LookFrame& frame) {
    const int index = overlay->timeline ? overlay->timeline->ActiveAt(time) : -1;
    // An empty screen is remembered as well, as index -1, so gaps between sets cost no new
    // placing.
    if (index == overlay->shownIndex && SameFrame(frame, overlay->placedFor)) {
        return overlay->images;
    }
    overlay->images.clear();
    overlay->placed.clear();
    // Until the placing below is done, nothing counts as placed, so a
    // placing that runs out of memory is tried again at the next frame.
    overlay->shownIndex = kNothingPlaced;
    if (index >= 0) {
        // A palette meant for the frames' matrix is coded as the frame is:
        // in its range when the compositor writes the frame's own samples.
        overlay->choice.target = frame.coding;
        // The choice lives on between placings, so the coding of an earlier frame has to be
        // cleared before this one's is set.
        overlay->choice.paletteCoding.reset();
        if (overlay->frameMatrix) {
            overlay->choice.paletteCoding =
                ColourCoding{*overlay->frameMatrix, frame.coding.fullRange};
        }
        // Sets that hold their own pixels are used directly, the others through the decoder. When
        // that gives null, both lists stay empty and the index is still recorded below, so the
        // frame shows no image.
        const ImageSet& set = overlay->timeline->Set(index);
        const ImageSet* pictured = overlay->pixels && set.decodeOrder >= 0
                                       ? overlay->pixels->Decoded(set.decodeOrder)
                                       : &set;
        if (pictured)
            overlay->placed = PlaceOnFrame(*pictured, frame.width, frame.height, overlay->choice);
        // The images are made only once `placed` is complete, because they point into its
        // elements.
        for (const PlacedImage& placed : overlay->placed) {
            overlay->images.push_back(ImageOf(placed));
        }
    }
    overlay->shownIndex = index;
    overlay->placedFor = frame;
    return overlay->images;
}

void SetUpBitmapOverlay(HookContext* context, const ImageTimeline* timeline, bool trackForced,
                        const PluginOptionValues& options) {
    // The new overlay is built in full before the old one is deleted, so running out of memory
    // here leaves the instance with the overlay it had.
    auto overlay = std::make_unique<BitmapOverlay>();
    overlay->timeline = timeline;
    if (timeline && timeline->packets())
        overlay->pixels = std::make_unique<ImagePixels>(timeline->packets());
    overlay->choice.forcedOnly = options.forced != 0;
    overlay->choice.trackForced = trackForced;
    overlay->frameMatrix = MatrixOption(options.matrix);
    delete context->bitmapOverlay;
    context->bitmapOverlay = overlay.release();
    ChooseLook(context);
}
