// Text blended into frames whose coding the host names (-matrix, -range):
// the pixels the text covers whole carry its colour coded with the frame's
// own matrix and range at the frame's own depth.

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "render/render_state.h"
#include "support/hook_test_fixture.h"
#include "support/test_paths.h"
#include "support/text_colours.h"

namespace {

constexpr int kWidth = 320, kHeight = 96;

using textcolours::Coding;

class FrameColoursTest : public HookTestFixture {
  protected:
    // The share of the pixels that the text or the outline covers whole
    // whose samples lie within `tolerance` of the colour's coding.
    double ShareWithin(AVPixelFormat format, const std::vector<std::string>& codingOptions,
                       const Coding& coding, int tolerance) {
        std::vector<std::string> options = textcolours::MagentaCueOptions(kWidth, kHeight, 30);
        options.insert(options.end(), {"-file", testpaths::Fixture("hook/two_cues.srt")});
        options.insert(options.end(), codingOptions.begin(), codingOptions.end());
        Configure(options);
        textcolours::MidFrame frame(format, kWidth, kHeight);
        HookProcess(context_, frame.get(), format, kWidth, kHeight, 500000);
        const textcolours::Share share =
            textcolours::WholePixelsWithin(*context_->renderState, frame, textcolours::kMagenta,
                                           textcolours::kBlue, coding, tolerance);
        EXPECT_GT(share.whole, 500);
        return share.Fraction();
    }
};

TEST_F(FrameColoursTest, WholeCoveredPixelsCarryTheColourInTheFramesCoding) {
    using textcolours::kBt601, textcolours::kBt709, textcolours::kBt709Full, textcolours::kRgb;
    const struct {
        AVPixelFormat format;
        std::vector<std::string> options;
        Coding coding;
        int tolerance;
    } cases[] = {
        {AV_PIX_FMT_YUV444P, {"-matrix", "601", "-range", "0"}, kBt601, 1},
        {AV_PIX_FMT_YUV444P, {"-matrix", "709", "-range", "0"}, kBt709, 1},
        {AV_PIX_FMT_YUV444P10LE, {"-matrix", "601", "-range", "0"}, kBt601, 4},
        {AV_PIX_FMT_YUV444P10LE, {"-matrix", "709", "-range", "0"}, kBt709, 4},
        {AV_PIX_FMT_YUV444P10LE, {"-matrix", "709", "-range", "1"}, kBt709Full, 4},
        {AV_PIX_FMT_YUVJ444P, {"-matrix", "709", "-range", "0"}, kBt709Full, 1},
        {AV_PIX_FMT_RGB24, {"-matrix", "709", "-range", "0"}, kRgb, 1},
        {AV_PIX_FMT_GBRP16LE, {"-matrix", "601", "-range", "0"}, kRgb, 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " + c.options[1] + " range " +
                     c.options[3]);
        EXPECT_GE(ShareWithin(c.format, c.options, c.coding, c.tolerance), 0.99);
    }
}

}  // namespace
