// Text blended into frames whose coding the host names (-matrix, -range):
// the pixels the text covers whole carry its colour coded with the frame's
// own matrix and range at the frame's own depth.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "render/render_state.h"
#include "support/hook_test_fixture.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 320, kHeight = 96;

// A frame of `format` whose every sample is mid-scale, read back sample by
// sample.
class MidFrame {
  public:
    explicit MidFrame(AVPixelFormat format) : format_(format) {
        desc_ = av_pix_fmt_desc_get(format);
        bytes_.resize(static_cast<size_t>(av_image_get_buffer_size(format, kWidth, kHeight, 1)) +
                      64);
        av_image_fill_arrays(picture_.data, picture_.linesize, bytes_.data(), format, kWidth,
                             kHeight, 1);
        uint8_t* data[4] = {picture_.data[0], picture_.data[1], picture_.data[2], picture_.data[3]};
        for (int c = 0; c < desc_->nb_components; ++c) {
            const int depth = desc_->comp[c].depth;
            const std::vector<uint16_t> row(kWidth, static_cast<uint16_t>(1 << (depth - 1)));
            for (int y = 0; y < kHeight; ++y) {
                av_write_image_line2(row.data(), data, picture_.linesize, desc_, 0, y, c, kWidth,
                                     2);
            }
        }
    }
    AVPicture* get() { return &picture_; }
    int Sample(int component, int x, int y) const {
        uint16_t value = 0;
        const uint8_t* data[4] = {picture_.data[0], picture_.data[1], picture_.data[2],
                                  picture_.data[3]};
        av_read_image_line2(&value, data, picture_.linesize, desc_, x, y, component, 1, 0, 2);
        return value;
    }

  private:
    AVPixelFormat format_;
    const AVPixFmtDescriptor* desc_ = nullptr;
    std::vector<uint8_t> bytes_;
    AVPicture picture_{};
};

struct Coding {
    double kr, kb;  // 0 for R'G'B' frames
    bool full;
};

// The samples of an 8-bit R'G'B' colour in `coding` at `depth` bits, as
// the standards give them (components in the format's order).
std::vector<double> Coded(const uint8_t rgb[3], const Coding& coding, int depth) {
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double max = (1 << depth) - 1;
    if (coding.kr == 0) return {r * max, g * max, b * max};
    const double y = coding.kr * r + (1 - coding.kr - coding.kb) * g + coding.kb * b;
    const double pb = (b - y) / (2 * (1 - coding.kb)), pr = (r - y) / (2 * (1 - coding.kr));
    const double unit = (1 << depth) / 256.0;
    if (coding.full) return {y * max, (1 << (depth - 1)) + pb * max, (1 << (depth - 1)) + pr * max};
    return {(16 + 219 * y) * unit, (128 + 224 * pb) * unit, (128 + 224 * pr) * unit};
}

class FrameColoursTest : public HookTestFixture {
  protected:
    // The share of the pixels that the text or the outline covers whole
    // whose samples lie within `tolerance` of the colour's coding.
    double ShareWithin(AVPixelFormat format, const std::vector<std::string>& codingOptions,
                       const Coding& coding, int tolerance) {
        std::vector<std::string> options = {"-width",  std::to_string(kWidth),
                                            "-height", std::to_string(kHeight),
                                            "-fy",     "90",
                                            "-fh",     "30",
                                            "-lwidth", "3",
                                            "-fr",     "255",
                                            "-fg",     "0",
                                            "-fb",     "255",
                                            "-lr",     "0",
                                            "-lg",     "0",
                                            "-lb",     "255",
                                            "-file",   testpaths::Fixture("hook/two_cues.srt")};
        options.insert(options.end(), codingOptions.begin(), codingOptions.end());
        Configure(options);
        MidFrame frame(format);
        HookProcess(context_, frame.get(), format, kWidth, kHeight, 500000);
        const RenderState& state = *context_->renderState;
        const int depth = av_pix_fmt_desc_get(format)->comp[0].depth;
        const uint8_t magenta[3] = {255, 0, 255}, blue[3] = {0, 0, 255};
        int whole = 0, within = 0;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = state.canvas + static_cast<size_t>(kHeight - 1 - y) * kWidth * 4;
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = row + 4 * x;
                const bool text = p[2] == 255 && p[1] == 0 && p[0] == 255;
                const bool outline = p[2] == 0 && p[1] == 0 && p[0] == 255;
                if (p[3] != 100 || !(text || outline)) continue;
                ++whole;
                const std::vector<double> expected = Coded(text ? magenta : blue, coding, depth);
                bool near = true;
                for (int c = 0; c < 3; ++c) {
                    near = near && std::fabs(frame.Sample(c, x, y) - expected[c]) <= tolerance;
                }
                within += near;
            }
        }
        EXPECT_GT(whole, 500);
        return whole > 0 ? static_cast<double>(within) / whole : 0;
    }
};

TEST_F(FrameColoursTest, WholeCoveredPixelsCarryTheColourInTheFramesCoding) {
    const Coding bt601{0.299, 0.114, false}, bt709{0.2126, 0.0722, false};
    const Coding bt709Full{0.2126, 0.0722, true}, rgb{0, 0, false};
    const struct {
        AVPixelFormat format;
        std::vector<std::string> options;
        Coding coding;
        int tolerance;
    } cases[] = {
        {AV_PIX_FMT_YUV444P, {"-matrix", "601", "-range", "0"}, bt601, 1},
        {AV_PIX_FMT_YUV444P, {"-matrix", "709", "-range", "0"}, bt709, 1},
        {AV_PIX_FMT_YUV444P10LE, {"-matrix", "601", "-range", "0"}, bt601, 4},
        {AV_PIX_FMT_YUV444P10LE, {"-matrix", "709", "-range", "0"}, bt709, 4},
        {AV_PIX_FMT_YUV444P10LE, {"-matrix", "709", "-range", "1"}, bt709Full, 4},
        {AV_PIX_FMT_YUVJ444P, {"-matrix", "709", "-range", "0"}, bt709Full, 1},
        {AV_PIX_FMT_RGB24, {"-matrix", "709", "-range", "0"}, rgb, 1},
        {AV_PIX_FMT_GBRP16LE, {"-matrix", "601", "-range", "0"}, rgb, 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " + c.options[1] + " range " +
                     c.options[3]);
        EXPECT_GE(ShareWithin(c.format, c.options, c.coding, c.tolerance), 0.99);
    }
}

}  // namespace
