// Subtitle images of every kind blended into frames of several formats
// through the one compositor.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "render/compositor.h"
#include "render/frame_compositor.h"
#include "render/image_blend.h"
#include "render/render_state.h"
#include "render_fixtures.h"

using rendertest::StatePtr;

namespace {

// The members follow the byte order of a pixel in the working picture, while RgbColour starts with
// red. A mask of colour {10, 20, 30} is therefore expected as {30, 20, 10}.
struct Bgr {
    uint8_t blue, green, red;
    bool operator==(const Bgr& o) const {
        return blue == o.blue && green == o.green && red == o.red;
    }
};

// The second `width` is the number of bytes from one row to the next: a mask has one byte a pixel
// and its rows are packed without gaps.
SubtitleImage MaskImage(int x, int y, int width, int height, const uint8_t* pixels,
                        RgbColour colour, int opacity) {
    return SubtitleImage{
        SubtitleImageKind::kAlphaMask, x, y, width, height, width, pixels, colour, opacity};
}

// The blend rule of each kind, on a 4 x 3 working copy of grey 200.
TEST(BlendImages, EachKindMixesByItsRule) {
    // The images in the table are given the addresses of these values, so they must live as long
    // as the table.
    const uint8_t full = 255, half = 128, none = 0;
    // Red, green, blue and alpha, the colour already multiplied by alpha. Red becomes 50 + 200 x
    // 127 / 255, about 150; the other two become 100. The image's opacity of 0 plays no part in
    // this kind.
    const uint8_t premultiplied[4] = {50, 0, 0, 128};
    // Blue, green, red and coverage. Coverage 50 and opacity 50 each count out of 100, so the
    // weight is a quarter: blue goes from 200 to 200 - 170 / 4 = 157.5, which is expected as 157.
    const uint8_t canvas[4] = {30, 20, 10, 50};
    const struct {
        const char* name;
        SubtitleImage image;
        Bgr expected;
        bool covered;
    } cases[] = {
        {"opaque mask", MaskImage(1, 1, 1, 1, &full, {10, 20, 30}, 255), {30, 20, 10}, true},
        {"half coverage", MaskImage(1, 1, 1, 1, &half, {10, 20, 30}, 255), {115, 110, 105}, true},
        {"half opacity", MaskImage(1, 1, 1, 1, &full, {10, 20, 30}, 128), {115, 110, 105}, true},
        {"no coverage", MaskImage(1, 1, 1, 1, &none, {10, 20, 30}, 255), {200, 200, 200}, false},
        {"transparent colour",
         MaskImage(1, 1, 1, 1, &full, {10, 20, 30}, 0),
         {200, 200, 200},
         false},
        {"premultiplied",
         SubtitleImage{SubtitleImageKind::kPremultipliedRgba, 1, 1, 1, 1, 4, premultiplied, {}, 0},
         {100, 100, 150},
         true},
        {"canvas at half opacity",
         SubtitleImage{SubtitleImageKind::kCoverageCanvas, 1, 1, 1, 1, 4, canvas, {}, 50},
         {157, 155, 152},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state and compositor for each case, so that neither the picture nor the cover mask
        // carries over from the one before.
        StatePtr state(CreateRenderState(4, 3));
        const rendertest::CompositorPtr compositor = rendertest::MakeCompositor(state.get());
        // Three rows of four pixels at three bytes each, 36 bytes in all.
        std::memset(state->workingPicture.data[0], 200, 4 * 3 * 3);
        const BlendTarget target{&state->workingPicture, compositor->coverMask, 4, 3};
        BlendImages(target, AreaOfImages(&c.image, 1, 4, 3), &c.image, 1);
        // Pixel (1, 1), where each case puts its image: one row down and three bytes in.
        const uint8_t* p = state->workingPicture.data[0] + state->workingPicture.linesize[0] + 3;
        // The channels are printed as ints because a stream would write uint8_t values as
        // characters.
        EXPECT_EQ((Bgr{p[0], p[1], p[2]}), c.expected)
            << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        // The same pixel in the cover mask, which has one byte a pixel and rows of 4. A pixel
        // whose weight is zero must stay unmarked.
        EXPECT_EQ(compositor->coverMask[4 + 1], c.covered ? 1 : 0);
    }
}

// Images reaching past the frame are clipped, and later images are drawn
// over earlier ones.
TEST(BlendImages, ClipsAtTheEdgesAndDrawsInListOrder) {
    StatePtr state(CreateRenderState(4, 3));
    const rendertest::CompositorPtr compositor = rendertest::MakeCompositor(state.get());
    std::memset(state->workingPicture.data[0], 200, 4 * 3 * 3);
    // One block of full coverage serves all three images; the last reads it as rows of 3 bytes
    // instead of 9.
    const std::vector<uint8_t> coverage(9 * 9, 255);
    // The first image spans -3 to 5 both ways and so covers the whole frame. The second reaches
    // into it only at columns 2 and 3 of row 2. The third starts at column 4, the first one past
    // the right edge.
    const SubtitleImage images[] = {
        MaskImage(-3, -3, 9, 9, coverage.data(), {255, 0, 0}, 255),
        MaskImage(2, 2, 9, 9, coverage.data(), {0, 0, 255}, 255),
        MaskImage(4, 0, 3, 3, coverage.data(), {0, 255, 0}, 255),  // wholly outside
    };
    // The area is the union of the clipped images, and its last row and column are inclusive: 2
    // and 3 on a 4 x 3 frame.
    const FrameArea area = AreaOfImages(images, 3, 4, 3);
    EXPECT_EQ(area.firstRow, 0);
    EXPECT_EQ(area.lastRow, 2);
    EXPECT_EQ(area.firstColumn, 0);
    EXPECT_EQ(area.lastColumn, 3);
    BlendImages(BlendTarget{&state->workingPicture, compositor->coverMask, 4, 3}, area, images, 3);
    auto at = [&](int x, int y) {
        const uint8_t* p =
            state->workingPicture.data[0] + y * state->workingPicture.linesize[0] + 3 * x;
        return Bgr{p[0], p[1], p[2]};
    };
    // Only the red image covers this corner; red is the last of the three bytes.
    EXPECT_EQ(at(0, 0), (Bgr{0, 0, 255}));
    // Both the red and the blue image cover this pixel, and the blue one, later in the list, wins.
    EXPECT_EQ(at(3, 2), (Bgr{255, 0, 0}));
}

// A frame in `format` whose every byte is `fill`, with the converters'
// padding.
struct FormatFrame {
    // `picture` points into `bytes`, so the vector must not be resized afterwards, and a copy of
    // this struct would still point at the first one's bytes.
    FormatFrame(AVPixelFormat format, int width, int height, uint8_t fill) {
        const int size = av_image_get_buffer_size(format, width, height, 1);
        // The 64 spare bytes come after the last plane; alignment 1 leaves no gaps between rows.
        bytes.assign(static_cast<size_t>(size) + 64, fill);
        av_image_fill_arrays(picture.data, picture.linesize, bytes.data(), format, width, height,
                             1);
    }
    std::vector<uint8_t> bytes;
    AVPicture picture{};
};

// In every format the image's colour lands inside its rectangle, and each
// plane's rows outside the rectangle's sample rows keep every bit.
TEST(CompositeImages, DrawsIntoEveryFormatAndLeavesOtherRowsAlone) {
    constexpr int kWidth = 64, kHeight = 48;
    const struct {
        AVPixelFormat format;
        // A byte value, not a sample value. Ten-bit samples take two bytes, so 0x01 gives 0x0101 =
        // 257, which fits in ten bits, whereas 0x80 would give 0x8080, far beyond them.
        uint8_t fill;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, 0x80}, {AV_PIX_FMT_RGB24, 0x64},       {AV_PIX_FMT_YUV444P, 0x80},
        {AV_PIX_FMT_NV12, 0x80},    {AV_PIX_FMT_YUV422P10LE, 0x01}, {AV_PIX_FMT_BGRA, 0x64},
    };
    const std::vector<uint8_t> coverage(10 * 6, 255);
    // The odd corner (21, 13) makes the image's edges cut through chroma samples shared by two
    // rows or columns.
    const SubtitleImage image = MaskImage(21, 13, 10, 6, coverage.data(), {250, 250, 250}, 255);
    for (const auto& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        const rendertest::CompositorPtr compositor(CreateCompositor(kWidth, kHeight));
        // Never passed to the compositor, it is the reference for the bytes that must not change.
        const FormatFrame original(c.format, kWidth, kHeight, c.fill);
        FormatFrame frame(c.format, kWidth, kHeight, c.fill);
        ASSERT_EQ(CompositeImages(compositor.get(), &frame.picture,
                                  TargetFor(c.format, kWidth, kHeight, {}), &image, 1),
                  CompositeResult::kDone);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c.format);
        const int planes = av_pix_fmt_count_planes(c.format);
        bool changed = false;
        for (int p = 0; p < planes; ++p) {
            const int shift = (p == 1 || p == 2) ? desc->log2_chroma_h : 0;
            // Shifting the negated height rounds the number of chroma rows up, so an odd height
            // would keep its last row.
            const int rows = p == 0 || p == 3 ? kHeight : -((-kHeight) >> shift);
            for (int row = 0; row < rows; ++row) {
                // Both frames have the same layout, so one offset from the first plane finds the
                // same row in each.
                const size_t offset = frame.picture.data[p] - frame.picture.data[0] +
                                      static_cast<size_t>(row) * frame.picture.linesize[p];
                const bool same =
                    std::memcmp(frame.bytes.data() + offset, original.bytes.data() + offset,
                                frame.picture.linesize[p]) == 0;
                // The image takes rows 13 to 18. With chroma halved vertically, those are sample
                // rows 6 to 9, the partly covered first one included.
                const bool inside = row >= (13 >> shift) && row <= ((13 + 5) >> shift);
                if (!inside) {
                    EXPECT_TRUE(same) << "plane " << p << " row " << row;
                }
                changed = changed || !same;
            }
        }
        // Without this, a compositor that drew nothing would pass, since all the rows outside
        // would still match.
        EXPECT_TRUE(changed);
    }
}

}  // namespace

namespace {

// Alpha masks go straight into a 4:2:0 frame: an opaque pixel takes the
// colour's limited-range BT.601 samples, a chroma sample the mean weight of
// its four pixels, and samples beside the mask keep their values.
TEST(CompositeImages, MasksBlendStraightIntoYuv420) {
    const rendertest::CompositorPtr compositor(CreateCompositor(8, 4));
    rendertest::YuvFrame frame(8, 4, 100, 128, 128);
    // The two chroma planes share one line size.
    AVPicture picture{{frame.planes[0], frame.planes[1], frame.planes[2], nullptr},
                      {frame.lineSizes[0], frame.lineSizes[1], frame.lineSizes[1], 0}};
    // Pixels (2, 0) and (3, 0) opaque, (2, 1) half covered: one chroma
    // sample, (1, 0), whose four pixels weigh 255, 255, 128 and 0.
    const uint8_t coverage[2 * 2] = {255, 255, 128, 0};
    const SubtitleImage image =
        MaskImage(2, 0, 2, 2, coverage, RgbColour{255, 0, 0}, 255);  // red: Y 82, U 90, V 240
    ASSERT_EQ(CompositeImages(compositor.get(), &picture, TargetFor(PIX_FMT_YUV420P, 8, 4, {}),
                              &image, 1),
              CompositeResult::kDone);
    EXPECT_EQ(frame.Luma(2, 0), 82);
    EXPECT_EQ(frame.Luma(3, 0), 82);
    EXPECT_EQ(frame.Luma(2, 1), 91);  // half way from 100 to 82
    // Coverage 0 keeps the luma, though the pixel lies within the image's rectangle.
    EXPECT_EQ(frame.Luma(3, 1), 100);
    EXPECT_EQ(frame.Luma(1, 0), 100);
    // Weight (255 + 255 + 128 + 0) / 4 = 160: 128 + (90 - 128) x 160 / 255
    // and 128 + (240 - 128) x 160 / 255, rounded.
    EXPECT_EQ(frame.cb[1], 104);
    EXPECT_EQ(frame.cr[1], 198);
    // The chroma samples to the left, to the right and below the blended one; the last index is
    // column 1 of the second chroma row.
    EXPECT_EQ(frame.cb[0], 128);
    EXPECT_EQ(frame.cb[2], 128);
    EXPECT_EQ(frame.cb[frame.chromaWidth + 1], 128);
}

}  // namespace
