// The host's frame conversions follow the colour tags of both sides: the
// values of a saturated red in each matrix and range, as the standards
// define them.

#include "host/media/frame_converter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Colours {
    AVPixelFormat format;
    AVColorSpace matrix;
    AVColorRange range;
    int a, b, c;  // R, G, B or Y, Cb, Cr
};

// Fills a frame with one colour and sets the tags that conversions read. Formats other than RGB24
// are laid out as planar 4:2:0, with chroma halved and rounded up in both directions.
FramePtr SolidFrame(const Colours& colours, int width, int height) {
    FramePtr frame = MakeFrame();
    frame->format = colours.format;
    frame->width = width;
    frame->height = height;
    frame->colorspace = colours.matrix;
    frame->color_range = colours.range;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    for (int y = 0; y < height; ++y) {
        if (colours.format == AV_PIX_FMT_RGB24) {
            uint8_t* row = frame->data[0] + y * frame->linesize[0];
            for (int x = 0; x < width; ++x) {
                row[3 * x] = colours.a;
                row[3 * x + 1] = colours.b;
                row[3 * x + 2] = colours.c;
            }
        } else {
            std::memset(frame->data[0] + y * frame->linesize[0], colours.a, width);
            // The chroma planes have half the rows, so the lower half of the loop writes luma
            // alone; at height 16 chroma ends after row 7.
            if (y < (height + 1) / 2) {
                std::memset(frame->data[1] + y * frame->linesize[1], colours.b, (width + 1) / 2);
                std::memset(frame->data[2] + y * frame->linesize[2], colours.c, (width + 1) / 2);
            }
        }
    }
    return frame;
}

// The three samples at (x, y).
void SamplesAt(const AVFrame* frame, int x, int y, int out[3]) {
    if (frame->format == AV_PIX_FMT_RGB24) {
        const uint8_t* p = frame->data[0] + y * frame->linesize[0] + 3 * x;
        for (int i = 0; i < 3; ++i) out[i] = p[i];
        return;
    }
    out[0] = frame->data[0][y * frame->linesize[0] + x];
    // One chroma sample covers 2x2 pixels: (23, 27) reads chroma at (11, 13).
    out[1] = frame->data[1][y / 2 * frame->linesize[1] + x / 2];
    out[2] = frame->data[2][y / 2 * frame->linesize[2] + x / 2];
}

const Colours kRgbRed{AV_PIX_FMT_RGB24, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG, 253, 0, 0};
const Colours kBt601Red{AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 81, 91, 239};
const Colours kBt709Red{AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 62, 102, 239};
const Colours kFullRangeRed{AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG, 76, 85, 255};

TEST(FrameConverterTest, ConversionsFollowTheMatrixAndRangeOfBothSides) {
    struct Case {
        const char* label;
        Colours from, to;
    } cases[] = {
        {"RGB to BT.601 limited", kRgbRed, kBt601Red},
        {"RGB to BT.709 limited", kRgbRed, kBt709Red},
        {"RGB to BT.601 full", kRgbRed, kFullRangeRed},
        {"BT.601 limited to RGB", kBt601Red, kRgbRed},
        {"BT.709 limited to RGB", kBt709Red, kRgbRed},
        {"BT.601 full to RGB", kFullRangeRed, kRgbRed},
        {"full range to limited", kFullRangeRed, kBt601Red},
        {"untagged small YUV is BT.601",
         {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 81, 91, 239},
         kRgbRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FramePtr source = SolidFrame(c.from, 16, 16);
        FramePtr target = SolidFrame(c.to, 16, 16);
        FrameConverter converter;
        converter.Convert(source.get(), 16, 16, target.get());
        int got[3];
        SamplesAt(target.get(), 8, 8, got);
        // The tolerance of 2 absorbs rounding yet still tells the matrices apart. Read as BT.709,
        // the samples 81, 91, 239 would give a green of about 24 instead of 0.
        EXPECT_NEAR(got[0], c.to.a, 2);
        EXPECT_NEAR(got[1], c.to.b, 2);
        EXPECT_NEAR(got[2], c.to.c, 2);
    }
}

TEST(FrameConverterTest, ConvertIntoFillsOnlyItsRectangle) {
    const Colours black{AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 16, 128, 128};
    FramePtr source = SolidFrame(kBt601Red, 8, 8);
    FramePtr target = SolidFrame(black, 32, 32);
    FrameConverter converter;
    // The 8x8 source is enlarged to 16x24 with its corner at (8, 4), so it covers columns 8 to 23
    // and rows 4 to 27. All edges are even, so no chroma sample is shared between inside and
    // outside.
    converter.ConvertInto(source.get(), 8, 8, target.get(), 8, 4, 16, 24);
    int got[3];
    // Two opposite corners inside, then a point just beyond the left, right, top and bottom edges.
    for (auto [x, y, inside] : {std::tuple{8, 4, true},
                                {23, 27, true},
                                {7, 4, false},
                                {24, 10, false},
                                {10, 3, false},
                                {10, 28, false}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        SamplesAt(target.get(), x, y, got);
        const Colours& want = inside ? kBt601Red : black;
        // Luma and Cr suffice to tell the two apart: 81 and 239 for the red, 16 and 128 for the
        // black.
        EXPECT_NEAR(got[0], want.a, 2);
        EXPECT_NEAR(got[2], want.c, 2);
    }
}

}  // namespace
