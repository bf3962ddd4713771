#include "platform/picture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(PictureTest, PackedSizesAndLayout) {
    struct Case {
        AVPixelFormat format;
        int width, height;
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
    for (const Case& c : cases) {
        EXPECT_LT(avpicture_get_size(PIX_FMT_BGR24, c.width, c.height), 0)
            << c.width << "x" << c.height;
        AVPicture picture;
        EXPECT_LT(avpicture_alloc(&picture, PIX_FMT_BGR24, c.width, c.height), 0);
        EXPECT_EQ(picture.data[0], nullptr);
        EXPECT_LT(avpicture_fill(&picture, nullptr, PIX_FMT_YUV420P, c.width, c.height), 0);
    }
    avpicture_free(nullptr);
}

TEST(PictureTest, FillLaysPlanesOverACallerBuffer) {
    uint8_t buffer[6 * 4 * 3 / 2] = {};
    AVPicture picture;
    EXPECT_EQ(avpicture_fill(&picture, buffer, PIX_FMT_YUV420P, 6, 4), 36);
    EXPECT_EQ(picture.data[0], buffer);
    EXPECT_EQ(picture.data[1], buffer + 24);
    EXPECT_EQ(picture.data[2], buffer + 30);
    EXPECT_EQ(picture.linesize[2], 3);
}

}  // namespace
