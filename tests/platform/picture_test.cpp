/*
 * Checks how pictures are sized, allocated, laid out and copied for planar, packed and palette
 * formats. Packed pictures have rows and planes back to back, while aligned ones pad each row to
 * 64 bytes; both kinds are released through avpicture_free. Failure shows as a negative result,
 * and a failed allocation also leaves data[0] null. The window test builds on the aligned
 * allocator and finds the copied bytes by a marker value.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

TEST(PictureTest, PackedSizesAndLayout) {
    struct Case {
        AVPixelFormat format;
        int width, height;
        // Bytes of all planes together; for 5 x 3 that is 15 of luma and two chroma planes of 3 x
        // 2, so 27.
        int size;
        int linesize0, linesize1;
    } cases[] = {
        {PIX_FMT_YUV420P, 640, 480, 640 * 480 * 3 / 2, 640, 320},
        {PIX_FMT_YUV420P, 5, 3, 15 + 2 * (3 * 2), 5, 3},  // odd sizes round chroma up
        {PIX_FMT_BGR24, 7, 2, 42, 21, 0},                 // no row padding
        {PIX_FMT_YUYV422, 4, 4, 32, 8, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(avpicture_get_size(c.format, c.width, c.height), c.size);
        AVPicture picture;
        ASSERT_EQ(avpicture_alloc(&picture, c.format, c.width, c.height), 0);
        EXPECT_EQ(picture.linesize[0], c.linesize0);
        EXPECT_EQ(picture.linesize[1], c.linesize1);
        if (c.format == PIX_FMT_YUV420P) {
            // The second plane follows the luma without a gap, at offset 15 for 5 x 3.
            EXPECT_EQ(picture.data[1], picture.data[0] + c.width * c.height);
        }
        avpicture_free(&picture);
        EXPECT_EQ(picture.data[0], nullptr);
    }
}

TEST(PictureTest, SizesWithoutPixelsOrTooLargeFailCleanly) {
    struct Case {
        int width, height;
    } cases[] = {{0, 0},    {0, 480},           {640, 0},           {-1, 480},
                 {640, -2}, {INT_MAX, INT_MAX}, {1 << 16, 1 << 16}, {INT_MAX, 1}};
    // The large sizes overflow an int in different ways: 65536 x 65536 already has 2^32 pixels,
    // and INT_MAX x 1 needs three times INT_MAX bytes for its single row.
    for (const Case& c : cases) {
        EXPECT_LT(avpicture_get_size(PIX_FMT_BGR24, c.width, c.height), 0)
            << c.width << "x" << c.height;
        AVPicture picture;
        EXPECT_LT(avpicture_alloc(&picture, PIX_FMT_BGR24, c.width, c.height), 0);
        // The picture was never initialised, so the null has to be written by the failing call
        // itself.
        EXPECT_EQ(picture.data[0], nullptr);
        EXPECT_LT(avpicture_fill(&picture, nullptr, PIX_FMT_YUV420P, c.width, c.height), 0);
    }
    avpicture_free(nullptr);
}

TEST(PictureTest, FillLaysPlanesOverACallerBuffer) {
    // 36 bytes: 24 of luma, then 6 for each chroma plane of 3 x 2, which puts the planes at 0, 24
    // and 30. The array stays the caller's, so the picture is not freed.
    uint8_t buffer[6 * 4 * 3 / 2] = {};
    AVPicture picture;
    EXPECT_EQ(avpicture_fill(&picture, buffer, PIX_FMT_YUV420P, 6, 4), 36);
    EXPECT_EQ(picture.data[0], buffer);
    EXPECT_EQ(picture.data[1], buffer + 24);
    EXPECT_EQ(picture.data[2], buffer + 30);
    EXPECT_EQ(picture.linesize[2], 3);
}

// Rows of aligned pictures start on 64 bytes in every plane, whatever the
// width, so that the converters' aligned vector stores are safe.
TEST(PictureTest, AlignedPicturesStartEveryRowOnTheVectorAlignment) {
    for (AVPixelFormat format :
         {PIX_FMT_YUV420P, AV_PIX_FMT_NV12, PIX_FMT_RGB24, AV_PIX_FMT_GBRP}) {
        // None of these is a multiple of 64, so rows without padding would fail: 720 luma bytes,
        // for example, have to grow to 768.
        for (int width : {1, 33, 720, 1366}) {
            AVPicture picture;
            ASSERT_EQ(AllocateAlignedPicture(&picture, format, width, 7), 0);
            for (int plane = 0; plane < 4 && picture.data[plane]; ++plane) {
                // An aligned plane start together with a line size divisible by 64 puts every
                // later row on the boundary too.
                EXPECT_EQ(reinterpret_cast<uintptr_t>(picture.data[plane]) % 64, 0u);
                EXPECT_EQ(picture.linesize[plane] % 64, 0) << format << " " << width;
            }
            avpicture_free(&picture);
        }
    }
    AVPicture picture;
    EXPECT_LT(AllocateAlignedPicture(&picture, PIX_FMT_YUV420P, 0, 7), 0);
    EXPECT_EQ(picture.data[0], nullptr);
}

// A window copy moves exactly the window's bytes of every plane: chroma rows
// and columns halved for 4:2:0, interleaved chroma and packed pixels by
// their byte widths.
TEST(PictureTest, WindowCopiesTouchOnlyTheWindow) {
    const struct {
        AVPixelFormat format;
        int bytesInWindow;  // of a 16 x 4 window
    } cases[] = {
        {PIX_FMT_YUV420P, 16 * 4 + 2 * 8 * 2},
        {AV_PIX_FMT_NV12, 16 * 4 + 16 * 2},
        {PIX_FMT_RGB24, 16 * 4 * 3},
        {PIX_FMT_YUYV422, 16 * 4 * 2},
        {AV_PIX_FMT_MONOBLACK, 2 * 4},
        {AV_PIX_FMT_PAL8, 16 * 4 + 256 * 4},  // and the palette whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        AVPicture source, target;
        ASSERT_EQ(AllocateAlignedPicture(&source, c.format, 48, 12), 0);
        ASSERT_EQ(AllocateAlignedPicture(&target, c.format, 48, 12), 0);
        // Size with every line rounded up to 64, padding included. One memset and one count over
        // it reach all planes only because they lie in one block.
        const int size = av_image_get_buffer_size(c.format, 48, 12, 64);
        std::memset(source.data[0], 0xAB, static_cast<size_t>(size));
        // The window is given as x, width, y, height: 16 columns from x 16 and 4 rows from y 4.
        ASSERT_TRUE(CopyPictureWindow(&target, source, c.format, 16, 16, 4, 4));
        // Works only if a new target holds no 0xAB of its own. For yuv420p the count is 64 luma
        // bytes plus 32 of chroma, and a stray write into padding or a neighbouring row would
        // raise it.
        EXPECT_EQ(std::count(target.data[0], target.data[0] + size, 0xAB), c.bytesInWindow);
        // The window's first byte is where PictureAt points.
        EXPECT_EQ(*PictureAt(target, c.format, 16, 4).data[0], 0xAB);
        EXPECT_EQ(*PictureAt(target, c.format, 0, 4).data[0], 0);
        avpicture_free(&source);
        avpicture_free(&target);
    }
    // Zeroed, so it has no planes; the copy must refuse it by its result.
    AVPicture missing{};
    AVPicture target;
    ASSERT_EQ(AllocateAlignedPicture(&target, PIX_FMT_YUV420P, 48, 12), 0);
    EXPECT_FALSE(CopyPictureWindow(&target, missing, PIX_FMT_YUV420P, 0, 16, 0, 4));
    avpicture_free(&target);
}

}  // namespace
