// Frames in the host's own pixel formats, palettised ones included: the
// text is drawn into them, and only the samples that drawn pixels cover
// change; every other sample, and every row without text, keeps its bits.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "render/frame_compositor.h"
#include "render/render_state.h"
#include "support/hook_test_fixture.h"
#include "support/test_paths.h"

namespace {

// A packed frame with a gentle grey pattern that libswscale converted into
// the format (so that every sample holds a valid value), padded as decoders
// pad.
class HostFrame {
  public:
    // Lays the grey pattern out in `format` within one tightly packed buffer that `picture_`
    // points into. The buffer starts out zeroed, so bytes the conversion does not write are the
    // same in each frame of that format and size. A format without a buffer size leaves the object
    // without planes, so check `ok()` before using the picture.
    HostFrame(AVPixelFormat format, int width, int height)
        : format_(format), width_(width), height_(height) {
        size_ = av_image_get_buffer_size(format, width, height, 1);
        if (size_ <= 0) return;
        bytes_.resize(static_cast<size_t>(size_) + 64);
        av_image_fill_arrays(picture_.data, picture_.linesize, bytes_.data(), format, width, height,
                             1);
        std::vector<uint8_t> grey(static_cast<size_t>(width) * height + 64);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The greys run from 90 to 149 and then wrap: x + y = 59 gives 149, 60 gives 90
                // again. Before conversion they thus lie between the limits 60 and 200 by which
                // the test tells outline and text apart.
                grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(90 + (x + y) % 60);
            }
        }
        if (format == AV_PIX_FMT_PAL8) {
            // A grey ramp for a palette, the pattern for indices.
            for (int i = 0; i < 256; ++i) {
                // The product is taken before the OR, so index 90 becomes 0xFF5A5A5A: opaque, with
                // three equal colour bytes.
                const uint32_t entry = 0xFF000000u | 0x010101u * static_cast<uint32_t>(i);
                std::memcpy(picture_.data[1] + 4 * i, &entry, sizeof(entry));
            }
            // Entry i is grey i, so the grey values serve as indices unchanged. libswscale reads
            // this format but cannot write it, hence the fill by hand and the return before the
            // conversion.
            for (int y = 0; y < height; ++y) {
                std::memcpy(picture_.data[0] + y * picture_.linesize[0], &grey[y * width], width);
            }
            return;
        }
        const uint8_t* planes[4] = {grey.data(), nullptr, nullptr, nullptr};
        const int lines[4] = {width, 0, 0, 0};
        SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_GRAY8, width, height, format,
                                         SWS_POINT, nullptr, nullptr, nullptr);
        sws_scale(sws, planes, lines, 0, height, picture_.data, picture_.linesize);
        sws_freeContext(sws);
    }
    // A member-wise copy would leave `picture_` pointing into the other frame's buffer. Building
    // the frame anew gives it planes of its own; both buffers have the same size, so assigning the
    // bytes fills the existing storage and the plane pointers stay valid.
    HostFrame(const HostFrame& other) : HostFrame(other.format_, other.width_, other.height_) {
        bytes_ = other.bytes_;
    }
    bool ok() const { return size_ > 0; }
    AVPicture* get() { return &picture_; }
    const AVPicture& picture() const { return picture_; }
    // Takes in the whole buffer, so a changed palette or a write into the 64 bytes after the image
    // counts as a difference too.
    bool operator==(const HostFrame& other) const { return bytes_ == other.bytes_; }

    // Component `c` of sample row `y`, one value per sample.
    std::vector<uint32_t> Samples(int c, int y, int count) const {
        std::vector<uint32_t> values(static_cast<size_t>(count));
        const uint8_t* data[4] = {picture_.data[0], picture_.data[1], picture_.data[2],
                                  picture_.data[3]};
        // `y` and `count` are in the component's own samples, not in pixels, and each value is
        // widened to 32 bits whatever the format's depth. The palette lookup is off, so a
        // palettised frame yields its indices, not colours.
        av_read_image_line2(values.data(), data, picture_.linesize, av_pix_fmt_desc_get(format_), 0,
                            y, c, count, 0, 4);
        return values;
    }

    // The frame's pixels as 8-bit grey.
    std::vector<uint8_t> Grey() const {
        std::vector<uint8_t> grey(static_cast<size_t>(width_) * height_ + 64);
        SwsContext* sws = sws_getContext(width_, height_, format_, width_, height_,
                                         AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* planes[4] = {grey.data(), nullptr, nullptr, nullptr};
        int lines[4] = {width_, 0, 0, 0};
        sws_scale(sws, picture_.data, picture_.linesize, 0, height_, planes, lines);
        sws_freeContext(sws);
        return grey;
    }

  private:
    AVPixelFormat format_;
    int width_, height_;
    int size_ = 0;
    std::vector<uint8_t> bytes_;
    AVPicture picture_{};
};

// The helpers read the painted rows and the cover mask that the context holds after a HookProcess
// call that drew text, so ask them before another frame is processed.
class FrameFormatsTest : public HookTestFixture {
  protected:
    // Painted rows count from the bottom of the canvas, frame rows and the mask from the top, so
    // the flip turns the last painted row into the first. On a canvas 96 high, painted rows 4 to
    // 29 are frame rows 66 to 91. Positions off the canvas count as uncovered and never index the
    // mask.
    bool Covered(int x, int y) const {
        const RenderState& state = *context_->renderState;
        const int first = state.canvasHeight - 1 - state.paintedLastRow;
        const int last = state.canvasHeight - 1 - state.paintedFirstRow;
        if (x >= state.canvasWidth || y >= state.canvasHeight || y < first || y > last)
            return false;
        return context_->compositor->coverMask[static_cast<size_t>(y) * state.canvasWidth + x] != 0;
    }
    // A subsampled chroma sample belongs to a block of pixels and may change as soon as one of
    // them is covered. With both shifts 1, sample (10, 5) stands for columns 20-21 and rows 10-11.
    // At an odd edge the block reaches past the frame: sample 80 of a width of 161 includes column
    // 161.
    bool FootprintCovered(int sx, int sy, int log2w, int log2h) const {
        for (int y = sy << log2h; y < (sy + 1) << log2h; ++y) {
            for (int x = sx << log2w; x < (sx + 1) << log2w; ++x) {
                if (Covered(x, y)) return true;
            }
        }
        return false;
    }
};

TEST_F(FrameFormatsTest, OnlyCoveredSamplesChange) {
    const AVPixelFormat formats[] = {
        AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P,
        AV_PIX_FMT_NV12,     AV_PIX_FMT_NV21,        AV_PIX_FMT_YUYV422, AV_PIX_FMT_UYVY422,
        AV_PIX_FMT_RGB24,    AV_PIX_FMT_BGR24,       AV_PIX_FMT_RGBA,    AV_PIX_FMT_BGRA,
        AV_PIX_FMT_GBRP,     AV_PIX_FMT_RGB565LE,    AV_PIX_FMT_P010LE,  AV_PIX_FMT_GRAY8,
        AV_PIX_FMT_YUVA420P, AV_PIX_FMT_X2RGB10LE,   AV_PIX_FMT_YUV410P, AV_PIX_FMT_MONOBLACK,
        AV_PIX_FMT_RGB48BE,  AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_PAL8,
    };
    // The wide frame puts its centred text far from the left edge.
    const struct {
        int width, height, fontHeight;
    } sizes[] = {{160, 96, 20}, {161, 97, 20}, {1920, 128, 60}};
    // Through the working copy, and straight into frames whose coding the
    // host names.
    const std::vector<std::string> codings[] = {{}, {"-matrix", "709", "-range", "1"}};
    av_log_set_level(AV_LOG_ERROR);
    for (const auto& size : sizes) {
        for (const std::vector<std::string>& coding : codings) {
            std::vector<std::string> options = {"-width",  std::to_string(size.width),
                                                "-height", std::to_string(size.height),
                                                "-fy",     std::to_string(size.height - 4),
                                                "-fh",     std::to_string(size.fontHeight),
                                                "-lwidth", "2",
                                                "-file",   testpaths::Fixture("hook/two_cues.srt")};
            options.insert(options.end(), coding.begin(), coding.end());
            Configure(options);
            for (AVPixelFormat format : formats) {
                const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
                SCOPED_TRACE(std::string(desc->name) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + (coding.empty() ? "" : " -matrix 709"));
                const HostFrame original(format, size.width, size.height);
                ASSERT_TRUE(original.ok());
                // Between the cues nothing is drawn: the frame keeps every bit.
                HostFrame frame(original);
                HookProcess(context_, frame.get(), format, size.width, size.height, 1500000);
                EXPECT_TRUE(frame == original);

                // The frame still equals `original` here, so each difference found below stems
                // from this one draw.
                HookProcess(context_, frame.get(), format, size.width, size.height, 500000);
                for (int c = 0; c < desc->nb_components; ++c) {
                    // RGB components, a lone grey one and alpha are stored at full size; the
                    // chroma shifts apply to the second and third components of a YUV format.
                    const bool chroma = !(desc->flags & AV_PIX_FMT_FLAG_RGB) &&
                                        desc->nb_components > 2 && (c == 1 || c == 2);
                    const int log2w = chroma ? desc->log2_chroma_w : 0;
                    const int log2h = chroma ? desc->log2_chroma_h : 0;
                    // Rounding up keeps the partial sample at an odd edge: 161 columns give 81
                    // samples at shift 1 and 41 at shift 2.
                    const int sampleWidth = AV_CEIL_RSHIFT(size.width, log2w);
                    for (int sy = 0; sy < AV_CEIL_RSHIFT(size.height, log2h); ++sy) {
                        const auto before = original.Samples(c, sy, sampleWidth);
                        const auto after = frame.Samples(c, sy, sampleWidth);
                        for (int sx = 0; sx < sampleWidth; ++sx) {
                            // The check runs one way: a covered sample may keep its value, an
                            // uncovered one may not change.
                            if (before[sx] == after[sx] || FootprintCovered(sx, sy, log2w, log2h))
                                continue;
                            FAIL() << "component " << c << " sample " << sx << "," << sy
                                   << " changed, not covered";
                        }
                    }
                }
                // Rows without covered pixels keep every byte, padding bits too.
                const RenderState& state = *context_->renderState;
                const int firstTextRow = state.canvasHeight - 1 - state.paintedLastRow;
                const AVPicture& a = original.picture();
                const AVPicture& b = frame.picture();
                // The byte length of a row in the first plane, the one compared here. In the
                // one-bit format 161 pixels take 21 bytes, so the last byte carries 7 unused bits
                // that must survive too.
                const int rowBytes = av_image_get_linesize(format, size.width, 0);
                for (int y = 0; y < firstTextRow - 4; ++y) {
                    ASSERT_EQ(std::memcmp(a.data[0] + y * a.linesize[0],
                                          b.data[0] + y * b.linesize[0], rowBytes),
                              0)
                        << "row " << y;
                }
                // White text with a black outline shows in the covered pixels.
                const std::vector<uint8_t> grey = frame.Grey();
                int bright = 0, dark = 0;
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < size.width; ++x) {
                        // The background is left out because in the one-bit format it is itself
                        // made of black and white pixels.
                        if (!Covered(x, y)) continue;
                        const uint8_t value = grey[static_cast<size_t>(y) * size.width + x];
                        bright += value > 200;
                        dark += value < 60;
                    }
                }
                EXPECT_GT(bright, 30);
                EXPECT_GT(dark, 30);
            }
        }
    }
    av_log_set_level(AV_LOG_INFO);
}

}  // namespace
