/*
 * Turns the palette rectangles of an image set into premultiplied RGBA images positioned in frame
 * pixels. PlaceOnFrame maps the edges of each rectangle from the canvas to the frame, clips the
 * box to the frame and describes the visible part as a window. WindowPixels then colours the whole
 * rectangle and copies or scales out that window. Nothing is kept between calls.
 */
#include "bitmap/image_placement.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bitmap/rgba_scaler.h"

namespace {

constexpr int kChannels = 4;

// A canvas coordinate on the frame's scale, rounded to the nearest pixel.
int64_t OnFrame(int64_t canvasValue, int64_t frameSize, int64_t canvasSize) {
    const int64_t product = canvasValue * frameSize;
    const int64_t half = canvasSize / 2;
    // Division truncates towards zero, so a negative product is mirrored to round like a positive
    // one. From a 1920 canvas to a 1280 frame, 101 gives (129280 + 960) / 1920 = 67 and -101 gives
    // -67.
    return product >= 0 ? (product + half) / canvasSize : -((-product + half) / canvasSize);
}

// Recodes and premultiplies the 256 palette entries once, then looks each index up. Entries hold
// alpha in the top byte, then red, green and blue.
std::vector<uint8_t> PremultipliedPixels(const ImageRect& rect, const ColourCoding& from,
                                         const ColourCoding& to) {
    std::array<uint32_t, 256> colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t argb = rect.palette[i];
        const uint8_t stream[3] = {static_cast<uint8_t>(argb >> 16),
                                   static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
        uint8_t shown[3];
        RecodeRgb(stream, from, to, shown);
        const uint32_t alpha = argb >> 24;
        // Adding 127 rounds to nearest: channel 200 at alpha 128 gives 25727 / 255 = 100. A
        // channel of 255 gives alpha itself, so no result exceeds alpha.
        auto times = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
        const uint32_t red = times(shown[0]);
        const uint32_t green = times(shown[1]);
        const uint32_t blue = times(shown[2]);
        // Byte order R, G, B, A in memory, whatever the machine's.
        const uint8_t bytes[kChannels] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                          static_cast<uint8_t>(blue), static_cast<uint8_t>(alpha)};
        std::memcpy(&colours[i], bytes, sizeof(bytes));
    }
    std::vector<uint8_t> pixels(rect.indices.size() * kChannels);
    uint8_t* out = pixels.data();
    for (uint8_t index : rect.indices) {
        std::memcpy(out, &colours[index], kChannels);
        out += kChannels;
    }
    return pixels;
}

// The pixels of `window`, the part of the rectangle's box on the frame
// that the frame shows: copied straight when the box keeps the
// rectangle's size, scaled otherwise.
std::vector<uint8_t> WindowPixels(const ImageRect& rect, const ScaledWindow& window,
                                  const ColourCoding& palette, const ColourCoding& target) {
    std::vector<uint8_t> pixels = PremultipliedPixels(rect, palette, target);
    if (window.fullWidth != rect.width || window.fullHeight != rect.height) {
        return ScaleRgba(pixels, rect.width, rect.height, window);
    }
    // The window lies inside the box, so equal sizes mean nothing was clipped and its offsets are
    // 0.
    if (window.width == rect.width && window.height == rect.height) return pixels;
    const size_t rowBytes = static_cast<size_t>(window.width) * kChannels;
    std::vector<uint8_t> kept(rowBytes * window.height);
    for (int row = 0; row < window.height; ++row) {
        // At unchanged size, window offsets are also source offsets, so rows can be copied
        // directly.
        const size_t from = (static_cast<size_t>(window.top + row) * rect.width +
                             static_cast<size_t>(window.left)) *
                            kChannels;
        std::memcpy(kept.data() + row * rowBytes, pixels.data() + from, rowBytes);
    }
    return kept;
}

}  // namespace

std::vector<PlacedImage> PlaceOnFrame(const ImageSet& set, int frameWidth, int frameHeight,
                                      const PlacementChoice& choice) {
    std::vector<PlacedImage> placed;
    if (frameWidth <= 0 || frameHeight <= 0) return placed;
    const bool sized = set.canvasWidth > 0 && set.canvasHeight > 0;
    // Without a canvas size the frame stands in for it, which leaves coordinates unscaled and
    // keeps OnFrame's divisor above zero.
    const int64_t canvasWidth = sized ? set.canvasWidth : frameWidth;
    const int64_t canvasHeight = sized ? set.canvasHeight : frameHeight;
    const ColourCoding palette = choice.paletteCoding.value_or(ColourCoding{set.paletteMatrix});
    for (const ImageRect& rect : set.rects) {
        if (choice.forcedOnly && !choice.trackForced && !rect.forced) continue;
        const int64_t left = OnFrame(rect.x, frameWidth, canvasWidth);
        const int64_t top = OnFrame(rect.y, frameHeight, canvasHeight);
        // Both edges are mapped, not the width, so rectangles that touch on the canvas still touch
        // on the frame. The sum is widened first so that it cannot overflow an int.
        const int64_t right = OnFrame(int64_t{rect.x} + rect.width, frameWidth, canvasWidth);
        const int64_t bottom = OnFrame(int64_t{rect.y} + rect.height, frameHeight, canvasHeight);
        // The box on the frame, then the part of it inside the frame.
        const int64_t shownLeft = std::max<int64_t>(left, 0);
        const int64_t shownTop = std::max<int64_t>(top, 0);
        const int64_t shownRight = std::min<int64_t>(right, frameWidth);
        const int64_t shownBottom = std::min<int64_t>(bottom, frameHeight);
        // Skips boxes outside the frame and those rounded to nothing, so the window's sizes are
        // positive below.
        if (shownRight <= shownLeft || shownBottom <= shownTop) continue;
        // Offsets count from the box's own corner: a box from -10 to 90 has window left 10 and
        // width 90, and is placed at x 0.
        ScaledWindow window{right - left,
                            bottom - top,
                            shownLeft - left,
                            shownTop - top,
                            static_cast<int>(shownRight - shownLeft),
                            static_cast<int>(shownBottom - shownTop)};
        PlacedImage image;
        image.x = static_cast<int32_t>(shownLeft);
        image.y = static_cast<int32_t>(shownTop);
        image.width = window.width;
        image.height = window.height;
        image.rgba = WindowPixels(rect, window, palette, choice.target);
        placed.push_back(std::move(image));
    }
    return placed;
}
