// Handing frames to the plug-in: a frame someone else still holds (the
// decoder's reference) is copied before it is written, sample for sample;
// a frame that is the host's own is written where it is.

#include "host/pipeline/frame_bridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "host/media/ffmpeg_handles.h"

namespace {

// Fills each plane with bytes that vary by column, row and plane, wrapping at 256, so that a
// shifted or swapped copy shows. Returns null when no buffer can be allocated.
FramePtr PatternFrame(AVPixelFormat format, int width, int height) {
    FramePtr frame = MakeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->pts = 1234;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        bool chroma = (plane == 1 || plane == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        // Chroma rows round up: a 4:2:0 picture 17 high has 9. RGB planes keep the full height.
        int rows = chroma ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] =
                    static_cast<uint8_t>(x * 7 + y * 13 + plane);
    }
    return frame;
}

bool SameSamples(const AVFrame* a, const AVFrame* b) {
    // Packs both frames without row padding, so their line sizes may differ. The size comes from
    // `a` alone, so `b` must have the same format and dimensions.
    int size =
        av_image_get_buffer_size(static_cast<AVPixelFormat>(a->format), a->width, a->height, 1);
    std::vector<uint8_t> x(size), y(size);
    av_image_copy_to_buffer(x.data(), size, a->data, a->linesize,
                            static_cast<AVPixelFormat>(a->format), a->width, a->height, 1);
    av_image_copy_to_buffer(y.data(), size, b->data, b->linesize,
                            static_cast<AVPixelFormat>(b->format), b->width, b->height, 1);
    return x == y;
}

// The cases mix planar, semi-planar and packed layouts, 8 and 10 bits, and odd sizes, where a
// chroma plane rounds up: 33x17 has chroma of 17x9.
TEST(FrameBridgeTest, ASharedFrameIsCopiedBeforeItIsWritten) {
    struct Case {
        AVPixelFormat format;
        int width, height;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, 33, 17}, {AV_PIX_FMT_YUV420P10LE, 64, 36}, {AV_PIX_FMT_NV12, 50, 20},
        {AV_PIX_FMT_RGB24, 31, 9},    {AV_PIX_FMT_YUYV422, 18, 5},
    };
    FrameBridge bridge;
    for (const Case& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        // Twice: the second copy takes the buffer the first one gave back.
        for (int round = 0; round < 2; ++round) {
            FramePtr held = PatternFrame(c.format, c.width, c.height);
            ASSERT_TRUE(held);
            FramePtr frame = MakeFrame();
            // The new reference shares the buffers of `held`, so the frame is not writable in
            // place.
            ASSERT_GE(av_frame_ref(frame.get(), held.get()), 0);
            AVPicture picture = bridge.WritablePictureOf(frame.get());
            EXPECT_NE(picture.data[0], held->data[0]) << "written in place of the held frame";
            EXPECT_TRUE(SameSamples(frame.get(), held.get()));
            EXPECT_EQ(frame->pts, 1234);
            std::memset(picture.data[0], 0, picture.linesize[0]);
            // Byte 1 of the first row was 1 * 7 + 0 * 13 + 0 = 7. Byte 0 is 0 in the pattern, so
            // clearing it would go unnoticed.
            EXPECT_EQ(held->data[0][1], 7) << "the held frame changed";
        }
    }
    // This frame holds the sole reference to its buffers, so the data pointer has to stay the
    // same.
    FramePtr own = PatternFrame(AV_PIX_FMT_YUV420P, 32, 32);
    uint8_t* before = own->data[0];
    EXPECT_EQ(bridge.WritablePictureOf(own.get()).data[0], before) << "an own frame is not copied";
}

}  // namespace
