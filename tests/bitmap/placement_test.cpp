/*
 * Checks how PlaceOnFrame scales, clips, filters and premultiplies subtitle rectangles, and how
 * RecodeRgb carries colours from one matrix to another. Rect and Set build one-colour inputs, so
 * each expected value can be worked out by hand. The matrix test measures results with its own
 * floating-point encoder, independent of the code it tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bitmap/image_placement.h"
#include "platform/ycbcr_coding.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Every pixel has palette index 1, so `colour` (alpha in the top byte, then red, green, blue)
// fills the rectangle. A test can then clear single pixels by setting their index to 0.
ImageRect Rect(int x, int y, int width, int height, uint32_t colour = kOpaqueWhite,
               bool forced = false) {
    ImageRect rect;
    rect.x = x, rect.y = y, rect.width = width, rect.height = height;
    rect.indices.assign(static_cast<size_t>(width) * height, 1);
    rect.palette[1] = colour;
    rect.forced = forced;
    return rect;
}

ImageSet Set(int canvasWidth, int canvasHeight, std::vector<ImageRect> rects) {
    ImageSet set;
    set.canvasWidth = canvasWidth;
    set.canvasHeight = canvasHeight;
    set.rects = std::move(rects);
    return set;
}

struct Box {
    int x, y, width, height;
};

// Each axis scales by frame over canvas, and the result is then clipped. From 720 to 854 wide, x
// 60 becomes 71.2 and width 600 becomes 711.7, hence 71 and 712. In the last case doubling gives x
// -20, width 40, of which 20 columns remain from 0.
TEST(ImagePlacement, RectanglesScaleFromTheCanvasToTheFrame) {
    struct Case {
        const char* what;
        int canvasWidth, canvasHeight, frameWidth, frameHeight;
        Box rect, expected;
    } cases[] = {
        {"1080p canvas on 720p", 1920, 1080, 1280, 720, {300, 900, 600, 90}, {200, 600, 400, 60}},
        {"DVD canvas on its anamorphic frame",
         720,
         480,
         720,
         480,
         {60, 400, 600, 50},
         {60, 400, 600, 50}},
        {"DVD canvas on a square-pixel frame",
         720,
         480,
         854,
         480,
         {60, 400, 600, 50},
         {71, 400, 712, 50}},
        {"no canvas size: the frame's", 0, 0, 640, 360, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"clipped at the right and bottom", 100, 100, 100, 100, {90, 95, 20, 10}, {90, 95, 10, 5}},
        {"clipped at the left and top", 100, 100, 200, 200, {-10, -5, 20, 10}, {0, 0, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageSet set = Set(c.canvasWidth, c.canvasHeight,
                                 {Rect(c.rect.x, c.rect.y, c.rect.width, c.rect.height)});
        const std::vector<PlacedImage> placed = PlaceOnFrame(set, c.frameWidth, c.frameHeight, {});
        // Ends the test here if nothing was placed, since the lines below read the first element.
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].x, c.expected.x);
        EXPECT_EQ(placed[0].y, c.expected.y);
        EXPECT_EQ(placed[0].width, c.expected.width);
        EXPECT_EQ(placed[0].height, c.expected.height);
        // Four bytes a pixel, for the clipped size only: what lies outside the frame takes no room
        // in the buffer.
        EXPECT_EQ(placed[0].rgba.size(),
                  static_cast<size_t>(c.expected.width) * c.expected.height * 4);
    }
}

TEST(ImagePlacement, RectanglesOutsideTheFrameAreLeftOut) {
    // The first starts at column 100, one past the last column of the frame; the second ends above
    // row 0. Neither leaves even an empty image behind.
    const ImageSet set = Set(100, 100, {Rect(100, 0, 10, 10), Rect(0, -20, 10, 10)});
    EXPECT_TRUE(PlaceOnFrame(set, 100, 100, {}).empty());
    // A frame without size shows nothing, even for a rectangle that lies within its canvas.
    EXPECT_TRUE(PlaceOnFrame(Set(100, 100, {Rect(0, 0, 10, 10)}), 0, 0, {}).empty());
}

// A rectangle enlarged far beyond the frame costs only the frame's part.
TEST(ImagePlacement, AHugeEnlargementMakesOnlyWhatTheFrameShows) {
    // One canvas pixel covers the whole frame, so the full enlargement would be 64000 by 48000
    // pixels, about 12 GB at four bytes each.
    const ImageSet tiny = Set(1, 1, {Rect(0, 0, 1000, 1000)});
    const std::vector<PlacedImage> clipped = PlaceOnFrame(tiny, 64, 48, {});
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].width, 64);
    EXPECT_EQ(clipped[0].height, 48);
}

// Scaling mixes premultiplied pixels: a flat colour stays flat inside, and
// an edge against transparent pixels fades in alpha, never in hue.
TEST(ImagePlacement, ScaledPixelsKeepTheirColourAndPremultiply) {
    ImageRect rect = Rect(10, 10, 30, 12, 0x80FF8000u);  // half-transparent orange
    rect.palette[0] = 0;                                 // transparent border
    // Clears the top row only, which gives the image one soft edge inside its own pixels.
    for (int x = 0; x < rect.width; ++x) rect.indices[static_cast<size_t>(x)] = 0;
    const std::vector<PlacedImage> placed = PlaceOnFrame(Set(60, 40, {rect}), 40, 26, {});
    ASSERT_EQ(placed.size(), 1u);
    const PlacedImage& image = placed[0];
    // The sixth pixel of the last row but one, away from the cleared row and the sides, so scaling
    // mixes only equal pixels there.
    const uint8_t* middle =
        image.rgba.data() + (static_cast<size_t>(image.height - 2) * image.width + 5) * 4;
    EXPECT_EQ(middle[3], 0x80);
    EXPECT_EQ(middle[0], 0x80);  // 255 x 128 / 255
    // Green is 128 x 128 / 255, which rounds to 64.
    EXPECT_EQ(middle[1], 0x40);
    EXPECT_EQ(middle[2], 0x00);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // A premultiplied channel cannot exceed its alpha; a pixel that broke this would have been
        // mixed before it was multiplied.
        for (int c = 0; c < 3; ++c) ASSERT_LE(image.rgba[i + c], image.rgba[i + 3]) << i;
    }
    // The same column in the first row, where the cleared pixels must have lowered the alpha.
    const uint8_t* top = image.rgba.data() + 5 * 4;
    EXPECT_LT(top[3], 0x80);
}

// The filter drops unforced rectangles only when it is on and the track is not itself forced, so
// just one of the four combinations loses a rectangle.
TEST(ImagePlacement, ForcedOnlyKeepsForcedRectanglesUnlessTheTrackIsForced) {
    const ImageSet set =
        Set(100, 100,
            {Rect(0, 0, 10, 10, kOpaqueWhite, true), Rect(50, 50, 10, 10, kOpaqueWhite, false)});
    struct Case {
        bool forcedOnly, trackForced;
        size_t placed;
    } cases[] = {{false, false, 2}, {true, false, 1}, {true, true, 2}, {false, true, 2}};
    for (const Case& c : cases) {
        PlacementChoice choice;
        choice.forcedOnly = c.forcedOnly;
        choice.trackForced = c.trackForced;
        const std::vector<PlacedImage> placed = PlaceOnFrame(set, 100, 100, choice);
        EXPECT_EQ(placed.size(), c.placed) << c.forcedOnly << c.trackForced;
        // The rectangle left must be the forced one, at x 0; the other is at 50.
        if (c.placed == 1) {
            EXPECT_EQ(placed[0].x, 0);
        }
    }
}

// Y'CbCr of an RGB colour (0-255) with the given weights, studio range.
struct Ycc {
    double y, cb, cr;
};
// `kr` and `kb` are the matrix's weights of red and blue, and green gets the rest. Blue minus luma
// is at most 1 - kb, so the division brings chroma to within half a unit either side of 0, then
// 224 steps around 128. White gives 235, 128, 128.
Ycc Encode(uint32_t argb, double kr, double kb) {
    const double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0,
                 b = (argb & 0xFF) / 255.0;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    return {16 + 219 * y, 128 + 224 * (b - y) / (2 * (1 - kb)),
            128 + 224 * (r - y) / (2 * (1 - kr))};
}

// Only the three colour bytes go through RecodeRgb; the alpha is put back from the input
// unchanged.
uint32_t Recoded(uint32_t argb, YcbcrMatrix from, YcbcrMatrix to) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                            static_cast<uint8_t>(argb)};
    uint8_t out[3];
    RecodeRgb(rgb, ColourCoding{from}, ColourCoding{to}, out);
    return (argb & 0xFF000000u) | uint32_t{out[0]} << 16 | uint32_t{out[1]} << 8 | out[2];
}

// The working copy's BT.601 coding of the changed colour is the frame's
// BT.709 coding of the stream's colour.
TEST(YcbcrMatrix, ColoursAreRecodedForTheFramesMatrix) {
    for (uint32_t colour : {0xFF4080C0u, 0xFFC08040u, 0xFF60A060u, 0x80E0D020u}) {
        SCOPED_TRACE(colour);
        const uint32_t working = Recoded(colour, YcbcrMatrix::kBt709, YcbcrMatrix::kBt601);
        EXPECT_EQ(working >> 24, colour >> 24);
        // The stream's colour is encoded with BT.709's weights and the changed one with BT.601's.
        // The two must agree, as a frame coded in BT.709 receives the values that the BT.601
        // coding produced.
        const Ycc wanted = Encode(colour, 0.2126, 0.0722);
        const Ycc got = Encode(working, 0.299, 0.114);
        // Within the rounding of one RGB step (colours inside both gamuts).
        EXPECT_NEAR(got.y, wanted.y, 1.5);
        EXPECT_NEAR(got.cb, wanted.cb, 3.5);
        EXPECT_NEAR(got.cr, wanted.cr, 3.5);
    }
    // Greys have no colour in any matrix; one matrix on both sides keeps all.
    EXPECT_EQ(Recoded(0xFF808080u, YcbcrMatrix::kBt709, YcbcrMatrix::kBt601), 0xFF808080u);
    // Three different channels, so that a swap or a rounding loss would show, which a grey could
    // hide.
    EXPECT_EQ(Recoded(0xFF123456u, YcbcrMatrix::kBt601, YcbcrMatrix::kBt601), 0xFF123456u);
}

}  // namespace
