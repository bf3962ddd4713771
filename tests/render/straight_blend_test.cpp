// The blend straight into a frame's own samples: the rule of each image
// kind, the mean of subsampled chroma, alpha, and the samples it leaves.

#include "render/straight_blend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

constexpr int kWidth = 8, kHeight = 4;

// A frame whose every sample of component c is values[c].
class FlatFrame {
  public:
    FlatFrame(AVPixelFormat format, std::vector<int> values) : desc_(av_pix_fmt_desc_get(format)) {
        bytes_.resize(static_cast<size_t>(av_image_get_buffer_size(format, kWidth, kHeight, 1)));
        av_image_fill_arrays(picture_.data, picture_.linesize, bytes_.data(), format, kWidth,
                             kHeight, 1);
        for (int c = 0; c < desc_->nb_components; ++c) {
            const bool chroma = !(desc_->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
            const int width = chroma ? AV_CEIL_RSHIFT(kWidth, desc_->log2_chroma_w) : kWidth;
            const int height = chroma ? AV_CEIL_RSHIFT(kHeight, desc_->log2_chroma_h) : kHeight;
            const std::vector<uint16_t> row(width, static_cast<uint16_t>(values[c]));
            for (int y = 0; y < height; ++y) {
                av_write_image_line2(row.data(), picture_.data, picture_.linesize, desc_, 0, y, c,
                                     width, 2);
            }
        }
    }
    const AVPicture* get() const { return &picture_; }
    // Sample x, y of component c, in the component's own sample grid.
    int At(int c, int x, int y) const {
        uint16_t value = 0;
        const uint8_t* data[4] = {picture_.data[0], picture_.data[1], picture_.data[2],
                                  picture_.data[3]};
        av_read_image_line2(&value, data, picture_.linesize, desc_, x, y, c, 1, 0, 2);
        return value;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    const AVPixFmtDescriptor* desc_;
    std::vector<uint8_t> bytes_;
    AVPicture picture_{};
};

struct Blend {
    std::vector<uint8_t> mask = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<int32_t> chroma;
    void Run(const FlatFrame& frame, AVPixelFormat format, const ColourCoding& coding,
             const std::vector<SubtitleImage>& images) {
        BlendStraight(
            StraightTarget{frame.get(), format, coding, kWidth, kHeight, mask.data(), &chroma},
            images.data(), images.size());
    }
};

SubtitleImage Mask(int x, int y, int width, int height, const uint8_t* coverage, RgbColour colour,
                   int opacity = 255) {
    return SubtitleImage{
        SubtitleImageKind::kAlphaMask, x, y, width, height, width, coverage, colour, opacity};
}

constexpr RgbColour kMagenta{255, 0, 255};
constexpr RgbColour kBlue{0, 0, 255};
constexpr ColourCoding kBt709{YcbcrMatrix::kBt709, false};
// Studio-range BT.709 magenta and blue at 8 bits.
constexpr int kMagentaY = 78, kMagentaCb = 214, kMagentaCr = 230;
constexpr int kBlueY = 32, kBlueCb = 240, kBlueCr = 118;

TEST(BlendStraight, TakesTheFormatsTheCompositorWritesItself) {
    for (AVPixelFormat format :
         {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_NV12, AV_PIX_FMT_YUYV422,
          AV_PIX_FMT_RGB24, AV_PIX_FMT_GBRP16LE, AV_PIX_FMT_BGRA, AV_PIX_FMT_GRAY8,
          AV_PIX_FMT_YUVA420P, AV_PIX_FMT_P010LE, AV_PIX_FMT_RGB48BE}) {
        EXPECT_TRUE(BlendsStraight(format)) << av_get_pix_fmt_name(format);
    }
    for (AVPixelFormat format :
         {AV_PIX_FMT_PAL8, AV_PIX_FMT_MONOBLACK, AV_PIX_FMT_RGB565LE, AV_PIX_FMT_XYZ12LE,
          AV_PIX_FMT_BAYER_RGGB8, AV_PIX_FMT_GBRPF32LE}) {
        EXPECT_FALSE(BlendsStraight(format)) << av_get_pix_fmt_name(format);
    }
}

// Opaque pixels take the colour's samples; half weights go half way; every
// sample beside them keeps its value.
TEST(BlendStraight, OpaquePixelsTakeTheColourInTheFramesCoding) {
    const uint8_t coverage[2] = {255, 128};
    const struct {
        AVPixelFormat format;
        ColourCoding coding;
        std::vector<int> frame, opaque, half;
    } cases[] = {
        {AV_PIX_FMT_YUV444P,
         kBt709,
         {100, 128, 128},
         {kMagentaY, kMagentaCb, kMagentaCr},
         {89, 171, 179}},
        {AV_PIX_FMT_YUV444P10LE, kBt709, {400, 512, 512}, {313, 857, 919}, {356, 685, 716}},
        {AV_PIX_FMT_YUV444P,
         {YcbcrMatrix::kBt709, true},
         {100, 128, 128},
         {73, 226, 244},
         {86, 177, 186}},
        {AV_PIX_FMT_RGB24,
         {YcbcrMatrix::kBt601, false, true},
         {100, 100, 100},
         {255, 0, 255},
         {178, 50, 178}},
        {AV_PIX_FMT_GBRP16LE,
         {YcbcrMatrix::kBt601, false, true},
         {0, 0, 0},
         {65535, 0, 65535},
         {32896, 0, 32896}},
        {AV_PIX_FMT_GRAY8, kBt709, {100}, {kMagentaY}, {89}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        FlatFrame frame(c.format, c.frame);
        Blend blend;
        blend.Run(frame, c.format, c.coding, {Mask(3, 1, 2, 1, coverage, kMagenta)});
        for (size_t i = 0; i < c.frame.size(); ++i) {
            EXPECT_NEAR(frame.At(static_cast<int>(i), 3, 1), c.opaque[i], 1) << "component " << i;
            EXPECT_NEAR(frame.At(static_cast<int>(i), 4, 1), c.half[i], 1) << "component " << i;
            EXPECT_EQ(frame.At(static_cast<int>(i), 2, 1), c.frame[i]);
            EXPECT_EQ(frame.At(static_cast<int>(i), 3, 0), c.frame[i]);
        }
        EXPECT_EQ(blend.mask[kWidth + 3], 1);
        EXPECT_EQ(blend.mask[kWidth + 2], 0);
    }
}

// A 4:2:0 chroma sample is the mean of its four pixels' blended colours:
// two covered by the outline and two by the text give half of each, none
// of the frame's own; a sample with one covered pixel keeps three quarters
// of the frame's. Samples without covered pixels keep their bits.
TEST(BlendStraight, SubsampledChromaIsTheMeanOfThePixelsItServes) {
    const uint8_t full[2] = {255, 255};
    const std::vector<SubtitleImage> images = {
        Mask(0, 0, 2, 1, full, kBlue),     // top pixels of chroma sample 0
        Mask(0, 1, 2, 1, full, kMagenta),  // bottom pixels
        Mask(2, 0, 1, 1, full, kMagenta),  // one pixel of chroma sample 1
    };
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        FlatFrame frame(format, {100, 128, 128});
        Blend blend;
        blend.Run(frame, format, kBt709, images);
        EXPECT_NEAR(frame.At(0, 0, 0), kBlueY, 1);
        EXPECT_NEAR(frame.At(0, 0, 1), kMagentaY, 1);
        EXPECT_NEAR(frame.At(1, 0, 0), (kBlueCb + kMagentaCb) / 2.0, 1);
        EXPECT_NEAR(frame.At(2, 0, 0), (kBlueCr + kMagentaCr) / 2.0, 1);
        EXPECT_NEAR(frame.At(1, 1, 0), (3 * 128 + kMagentaCb) / 4.0, 1);
        EXPECT_NEAR(frame.At(2, 1, 0), (3 * 128 + kMagentaCr) / 4.0, 1);
        EXPECT_EQ(frame.At(1, 2, 0), 128);
        EXPECT_EQ(frame.At(1, 0, 1), 128);
        EXPECT_EQ(frame.At(0, 3, 0), 100);
    }
}

// Premultiplied RGBA and the text canvas by their own weights, and an
// alpha plane by the same rule towards opaque.
TEST(BlendStraight, EachKindBlendsByItsWeight) {
    const uint8_t premultiplied[4] = {128, 0, 128, 128};  // magenta at half alpha
    const uint8_t canvas[4] = {255, 0, 255, 50};          // magenta, half covered
    const SubtitleImage images[] = {
        SubtitleImage{SubtitleImageKind::kPremultipliedRgba, 1, 0, 1, 1, 4, premultiplied, {}, 0},
        SubtitleImage{SubtitleImageKind::kCoverageCanvas, 2, 0, 1, 1, 4, canvas, {}, 100},
        SubtitleImage{SubtitleImageKind::kCoverageCanvas, 3, 0, 1, 1, 4, canvas, {}, 0},
    };
    FlatFrame frame(AV_PIX_FMT_YUVA444P, {100, 128, 128, 0});
    Blend blend;
    blend.Run(frame, AV_PIX_FMT_YUVA444P, kBt709, {std::begin(images), std::end(images)});
    for (int x : {1, 2}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(frame.At(0, x, 0), 89, 1);
        EXPECT_NEAR(frame.At(1, x, 0), 171, 1);
        EXPECT_NEAR(frame.At(2, x, 0), 179, 1);
        EXPECT_NEAR(frame.At(3, x, 0), 128, 1);
    }
    EXPECT_EQ(frame.At(0, 3, 0), 100) << "a canvas at opacity 0 draws nothing";
    EXPECT_EQ(frame.At(3, 3, 0), 0);
}

}  // namespace
