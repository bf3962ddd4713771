/*
 * Converts grey frames to packed RGB through swscale, with the flags YuvToRgbScalerFlags picks for
 * each width, and looks for output bytes that kept their initial marker.
 */
#include "platform/scaler_flags.h"

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/picture.h"

namespace {

// Every pixel of a grey YUV frame converted to packed RGB must be written,
// whatever the width.
TEST(ScalerFlagsTest, YuvToRgbWritesEveryColumn) {
    // Must differ from anything the conversion yields: mid grey comes out near 128, far from 7.
    constexpr uint8_t kUnwritten = 7;
    for (AVPixelFormat format : {PIX_FMT_RGB24, PIX_FMT_BGR24, PIX_FMT_RGBA}) {
        // Mixes widths that are multiples of 8 with others such as 33, 854 and 1366, whose last
        // columns do not fill a vector.
        for (int width : {33, 40, 64, 854, 1366, 1920}) {
            const int height = 18;
            SCOPED_TRACE(std::to_string(format) + " width " + std::to_string(width));
            AVPicture yuv, rgb;
            ASSERT_EQ(avpicture_alloc(&yuv, PIX_FMT_YUV420P, width, height), 0);
            ASSERT_EQ(avpicture_alloc(&rgb, format, width, height), 0);
            const int yuvSize = avpicture_get_size(PIX_FMT_YUV420P, width, height);
            const int rgbSize = avpicture_get_size(format, width, height);
            // 128 in the chroma planes means no colour, so one fill across all three planes gives
            // grey.
            std::fill(yuv.data[0], yuv.data[0] + yuvSize, 128);
            std::fill(rgb.data[0], rgb.data[0] + rgbSize, kUnwritten);
            SwsContext* sws =
                sws_getContext(width, height, PIX_FMT_YUV420P, width, height, format,
                               YuvToRgbScalerFlags(SWS_BICUBIC, width), nullptr, nullptr, nullptr);
            ASSERT_NE(sws, nullptr);
            sws_scale(sws, yuv.data, yuv.linesize, 0, height, rgb.data, rgb.linesize);
            sws_freeContext(sws);
            // Packed rows have no padding, so every byte belongs to a pixel; the alpha of RGBA
            // counts too.
            EXPECT_EQ(std::count(rgb.data[0], rgb.data[0] + rgbSize, kUnwritten), 0);
            avpicture_free(&yuv);
            avpicture_free(&rgb);
        }
    }
}

}  // namespace
