/*
 * Keeps the placed pixels of the set on screen from frame to frame and blends them into each
 * picture. SetUpBitmapOverlay puts the timeline and the options into the context;
 * DrawBitmapOverlay then maps the frame's time to file time, gets the images from BitmapImagesAt
 * and hands them to the compositor. The images point into pixel buffers held by the overlay, so
 * they last only until BitmapImagesAt places again or the overlay is replaced.
 */
#include "hook/bitmap_overlay.h"

#include <memory>

#include "hook/hook_context.h"
#include "hook/options.h"
#include "render/compositor.h"
#include "render/render_state.h"

namespace {

constexpr int kRgbaBytes = 4;
constexpr int kNothingPlaced = -2;  // no index ActiveAt gives

// -matrix: 601, 709 or 2020; anything else leaves the subtitles' own.
std::optional<YcbcrMatrix> FrameMatrix(int option) {
    switch (option) {
        case 601:
            return YcbcrMatrix::kBt601;
        case 709:
            return YcbcrMatrix::kBt709;
        case 2020:
            return YcbcrMatrix::kBt2020;
        default:
            return std::nullopt;
    }
}

SubtitleImage ImageOf(const PlacedImage& placed) {
    SubtitleImage image{};
    image.kind = SubtitleImageKind::kPremultipliedRgba;
    image.x = placed.x;
    image.y = placed.y;
    image.width = placed.width;
    image.height = placed.height;
    image.stride = static_cast<ptrdiff_t>(placed.width) * kRgbaBytes;
    // Borrowed, not copied: the PlacedImage must stay alive and unchanged as long as the image is
    // used.
    image.pixels = placed.rgba.data();
    return image;
}

}  // namespace

const std::vector<SubtitleImage>& BitmapImagesAt(BitmapOverlay* overlay, int64_t time, int width,
                                                 int height) {
    const int index = overlay->timeline ? overlay->timeline->ActiveAt(time) : -1;
    // Covers stretches without subtitles too: the first such frame records index -1 and its size,
    // and those after it return the empty list here. A new size with the same index places the set
    // again.
    if (index == overlay->shownIndex && width == overlay->placedWidth &&
        height == overlay->placedHeight) {
        return overlay->images;
    }
    overlay->images.clear();
    overlay->placed.clear();
    // Until the placing below is done, nothing counts as placed, so a
    // placing that runs out of memory is tried again at the next frame.
    overlay->shownIndex = kNothingPlaced;
    if (index >= 0) {
        overlay->placed =
            PlaceOnFrame(overlay->timeline->Set(index), width, height, overlay->choice);
        // The images are made only after `placed` has its final contents, since they point into
        // its pixels.
        for (const PlacedImage& placed : overlay->placed) {
            overlay->images.push_back(ImageOf(placed));
        }
    }
    overlay->shownIndex = index;
    overlay->placedWidth = width;
    overlay->placedHeight = height;
    return overlay->images;
}

void SetUpBitmapOverlay(HookContext* context, const ImageTimeline* timeline, bool trackForced,
                        const PluginOptionValues& options) {
    // The new overlay is complete before the old one is deleted, so running out of memory here
    // leaves the context with the overlay it had.
    auto overlay = std::make_unique<BitmapOverlay>();
    overlay->timeline = timeline;
    overlay->choice.forcedOnly = options.forced != 0;
    overlay->choice.trackForced = trackForced;
    overlay->choice.frameMatrix = FrameMatrix(options.matrix);
    delete context->bitmapOverlay;
    context->bitmapOverlay = overlay.release();
}

CompositeResult DrawBitmapOverlay(HookContext* context, AVPicture* picture, AVPixelFormat format,
                                  int width, int height, int64_t time) {
    RenderState* state = context->renderState;
    // Stored ahead of the other checks, so the time moves on even while drawing is disabled, and a
    // later frame with a negative time continues from the latest one.
    if (time >= 0 && state) state->time = time;
    if (!state || !state->enabled || !context->bitmapOverlay) return CompositeResult::kDone;
    // The compositor works at the surface's size.
    if (width != state->surfaceWidth || height != state->surfaceHeight) {
        return CompositeResult::kDone;
    }
    try {
        // The frame shows the track's time that -shift and -fpsfrom/-fpsto give.
        const std::vector<SubtitleImage>& images = BitmapImagesAt(
            context->bitmapOverlay, context->timeMapping.FileTime(state->time), width, height);
        if (images.empty()) return CompositeResult::kDone;
        return CompositeImages(state, &context->formatBridge, picture, format, images.data(),
                               images.size());
    } catch (...) {
        // Out of memory: the frame passes as it came.
        return CompositeResult::kFailed;
    }
}
