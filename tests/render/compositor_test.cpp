#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/scaler_flags.h"
#include "render/compositor.h"
#include "render/render_state.h"
#include "render_fixtures.h"

using rendertest::MakeTextState;
using rendertest::StatePtr;
using rendertest::YuvFrame;

namespace {

struct Bgr {
    uint8_t blue, green, red;
    bool operator==(const Bgr& o) const {
        return blue == o.blue && green == o.green && red == o.red;
    }
};

// A small state whose working copy is grey 200 and whose canvas holds one
// pixel, for the blend alone.
struct BlendFixture {
    BlendFixture()
        : state(CreateRenderState(4, 3)), compositor(rendertest::MakeCompositor(state.get())) {
        std::memset(state->workingPicture.data[0], 200, 4 * 3 * 3);
    }
    void PutCanvas(int canvasRow, int x, uint8_t b, uint8_t g, uint8_t r, uint8_t c) {
        uint8_t* p = state->canvas + (canvasRow * state->canvasWidth + x) * 4;
        p[0] = b, p[1] = g, p[2] = r, p[3] = c;
        state->paintedFirstRow = std::min(state->paintedFirstRow, canvasRow);
        state->paintedLastRow = std::max(state->paintedLastRow, canvasRow);
        if (state->paintedFirstRow > state->paintedLastRow) {
            state->paintedFirstRow = state->paintedLastRow = canvasRow;
        }
    }
    Bgr Working(int x, int frameRow) const {
        const uint8_t* p =
            state->workingPicture.data[0] + frameRow * state->workingPicture.linesize[0] + 3 * x;
        return Bgr{p[0], p[1], p[2]};
    }
    StatePtr state;
    rendertest::CompositorPtr compositor;
};

}  // namespace

TEST(BlendCanvas, MixesByCoverageAndOpacityWithTruncatedHalves) {
    const struct {
        int opacity;
        uint8_t coverage;
        Bgr expected;
    } cases[] = {
        {100, 100, {10, 20, 30}},   {50, 100, {105, 110, 115}},
        {100, 50, {105, 110, 115}}, {100, 0, {200, 200, 200}},   // coverage 0 leaves the pixel
        {0, 100, {200, 200, 200}},                               // opacity 0 blends nothing
        {-5, 100, {200, 200, 200}}, {33, 100, {137, 140, 143}},  // u = 33: 134 + 3, 134 + 6, 134 +
                                                                 // 9
    };
    for (const auto& c : cases) {
        BlendFixture blend;
        blend.state->opacity = c.opacity;
        blend.PutCanvas(1, 2, 10, 20, 30, c.coverage);
        BlendCanvas(blend.state.get(), blend.compositor.get());
        EXPECT_EQ(blend.Working(2, 1), c.expected) << c.opacity << " " << int(c.coverage);
        EXPECT_EQ(blend.Working(1, 1), (Bgr{200, 200, 200}));
    }
}

TEST(BlendCanvas, CanvasRowZeroIsTheBottomFrameRow) {
    BlendFixture blend;
    blend.state->opacity = 100;
    blend.PutCanvas(0, 0, 1, 2, 3, 100);
    BlendCanvas(blend.state.get(), blend.compositor.get());
    EXPECT_EQ(blend.Working(0, 2), (Bgr{1, 2, 3}));
    EXPECT_EQ(blend.Working(0, 0), (Bgr{200, 200, 200}));
}

// An empty canvas pixel (black) is left alone, whatever its coverage.
TEST(BlendCanvas, BlackCanvasPixelsAreEmpty) {
    BlendFixture blend;
    blend.state->opacity = 100;
    blend.PutCanvas(1, 1, 0, 0, 0, 100);
    BlendCanvas(blend.state.get(), blend.compositor.get());
    EXPECT_EQ(blend.Working(1, 1), (Bgr{200, 200, 200}));
}

TEST(RenderFrame, DisabledStateLeavesTheFrameAlone) {
    StatePtr state(CreateRenderState(0, 0));
    YuvFrame frame(16, 16, 90);
    EXPECT_EQ(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "x", false), 0);
    EXPECT_EQ(rendertest::RenderText(nullptr, frame.planes, frame.lineSizes, "x", false), 0);
    EXPECT_EQ(frame.Luma(3, 3), 90);
}

// With nothing to blend the frame keeps its picture.
TEST(RenderFrame, EmptyTextRoundTripsTheFrame) {
    StatePtr state(CreateRenderState(64, 32));
    state->opacity = 100;
    YuvFrame frame(64, 32, 120, 90, 160);
    EXPECT_EQ(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "", false), 1);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_NEAR(frame.Luma(x, y), 120, 2) << x << "," << y;
    }
    EXPECT_NEAR(frame.cb[5], 90, 2);
    EXPECT_NEAR(frame.cr[5], 160, 2);
    EXPECT_EQ(state->framePicture.data[0], frame.planes[0]);
    EXPECT_EQ(state->framePicture.linesize[2], frame.lineSizes[1]);
}

// Every column survives the two conversions, whatever the width: no stripe
// of unconverted (black) pixels at the right edge.
TEST(RenderFrame, EveryColumnSurvivesTheConversions) {
    const int sizes[][2] = {{854, 480}, {1366, 8}, {1281, 2}, {17, 8}, {856, 6},
                            {1280, 4},  {33, 5},   {7, 3},    {2, 2},  {1, 1}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        StatePtr state(CreateRenderState(width, height));
        ASSERT_TRUE(state && state->enabled);
        state->opacity = 100;
        YuvFrame frame(width, height, 150, 90, 160);
        rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "", false);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_NEAR(frame.Luma(x, y), 150, 3) << width << "x" << height << " at " << x;
            }
        }
        // At odd widths the converter averages the last chroma column with
        // what follows each row, which a flat frame cannot show everywhere.
        if (width % 2 != 0) continue;
        const size_t chroma = static_cast<size_t>(frame.chromaWidth) * ((height + 1) / 2);
        for (size_t i = 0; i < chroma; ++i) {
            ASSERT_NEAR(frame.cb[i], 90, 3) << width << "x" << height << " at " << i;
            ASSERT_NEAR(frame.cr[i], 160, 3) << width << "x" << height << " at " << i;
        }
    }
}

// Without the first converter the working copy holds no frame: the frame
// keeps its content instead of being replaced by black.
TEST(RenderFrame, MissingConverterKeepsTheFrame) {
    StatePtr state(CreateRenderState(32, 32));
    state->opacity = 100;
    sws_freeContext(state->toBgrContext);
    state->toBgrContext = nullptr;
    YuvFrame frame(32, 32, 150);
    // The text is drawn, but the frame cannot be converted: it stays as it came.
    EXPECT_FALSE(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, u"text", true));
    EXPECT_EQ(frame.Luma(10, 10), 150);
    EXPECT_EQ(frame.Luma(31, 31), 150);
}

namespace {

// A frame with detail in every plane, so that any conversion shows.
YuvFrame PatternFrame(int width, int height) {
    YuvFrame frame(width, height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame.luma[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(16 + (x * 7 + y * 13) % 220);
        }
    }
    for (int y = 0; y < (height + 1) / 2; ++y) {
        for (int x = 0; x < frame.chromaWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * frame.chromaWidth + x;
            frame.cb[i] = static_cast<uint8_t>(40 + (x * 5 + y * 3) % 170);
            frame.cr[i] = static_cast<uint8_t>(60 + (x * 3 + y * 11) % 150);
        }
    }
    return frame;
}

// The composite as it was done before bands: the whole frame into the
// working copy, the blend, and the whole copy back into the frame.
void WholeFrameComposite(RenderState* state, Compositor* compositor, YuvFrame& frame) {
    const int width = frame.width, height = frame.height;
    SwsContext* toBgr =
        sws_getContext(width, height, PIX_FMT_YUV420P, width, height, PIX_FMT_BGR24,
                       YuvToRgbScalerFlags(SWS_BICUBIC, width), nullptr, nullptr, nullptr);
    SwsContext* toYuv = sws_getContext(width, height, PIX_FMT_BGR24, width, height, PIX_FMT_YUV420P,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr);
    ASSERT_TRUE(toBgr && toYuv);
    const int lineSizes[4] = {frame.lineSizes[0], frame.lineSizes[1], frame.lineSizes[1], 0};
    uint8_t* const planes[4] = {frame.planes[0], frame.planes[1], frame.planes[2], nullptr};
    AVPicture& working = state->workingPicture;
    sws_scale(toBgr, planes, lineSizes, 0, height, working.data, working.linesize);
    BlendCanvas(state, compositor);
    sws_scale(toYuv, working.data, working.linesize, 0, height, planes, lineSizes);
    sws_freeContext(toBgr);
    sws_freeContext(toYuv);
}

bool Covered(const RenderState& state, const Compositor& compositor, int x, int y) {
    const int firstRow = state.canvasHeight - 1 - state.paintedLastRow;
    const int lastRow = state.canvasHeight - 1 - state.paintedFirstRow;
    if (y < firstRow || y > lastRow || x >= state.canvasWidth || y >= state.canvasHeight) {
        return false;
    }
    return compositor.coverMask[static_cast<size_t>(y) * state.canvasWidth + x] != 0;
}

// Counts covered samples of one plane and checks every sample: covered ones
// as the reference has them, the others as the frame came.
int CheckPlane(const RenderState& state, const Compositor& compositor,
               const std::vector<uint8_t>& banded, const std::vector<uint8_t>& reference,
               const std::vector<uint8_t>& original, int planeWidth, int planeHeight, int step,
               const char* name) {
    int covered = 0;
    for (int y = 0; y < planeHeight; ++y) {
        for (int x = 0; x < planeWidth; ++x) {
            const bool cover = Covered(state, compositor, x * step, y * step) ||
                               Covered(state, compositor, x * step + step - 1, y * step) ||
                               Covered(state, compositor, x * step, y * step + step - 1) ||
                               Covered(state, compositor, x * step + step - 1, y * step + step - 1);
            const size_t i = static_cast<size_t>(y) * planeWidth + x;
            covered += cover;
            const int expected = cover ? reference[i] : original[i];
            if (banded[i] != expected) {
                ADD_FAILURE() << name << " sample " << x << "," << y << (cover ? " covered" : "")
                              << ": " << int(banded[i]) << " instead of " << expected;
                return covered;
            }
        }
    }
    return covered;
}

}  // namespace

// Covered samples come out as the whole-frame composite gives them, every
// other sample keeps its value: sizes with widths off the converters' block
// size, odd sizes, text asked for across or beyond the top and the bottom
// edge (and moved inside), outlines and opacities.
TEST(RenderFrame, CoveredSamplesMatchTheWholeFrameComposite) {
    const struct {
        int width, height;
        int textBottom;  // negative: counted from the frame's bottom
        int outlineWidth, opacity;
    } cases[] = {
        {854, 480, -20, 2, 100},  {1280, 720, -40, 3, 100},   {1366, 768, -30, 0, 100},
        {642, 362, -1, 4, 70},    {640, 360, 20, 2, 100},     {720, 576, 50, 1, 35},
        {641, 361, -15, 2, 100},  {320, 241, -10, 3, 50},     {190, 64, 30, 2, 100},
        {33, 30, 28, 1, 100},     {640, 360, 0, 2, 100},      {640, 360, 420, 2, 100},
        {1920, 1080, -60, 5, 90}, {1920, 1080, 1100, 5, 100}, {720, 576, 12, 1, 35},
    };
    for (const auto& c : cases) {
        const int bottom = c.textBottom < 0 ? c.height + c.textBottom : c.textBottom;
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " bottom " +
                     std::to_string(bottom) + " outline " + std::to_string(c.outlineWidth) +
                     " opacity " + std::to_string(c.opacity));
        StatePtr state =
            MakeTextState(c.width, c.height, std::max(8, c.height / 20), c.outlineWidth, bottom);
        ASSERT_TRUE(state && state->enabled);
        state->opacity = c.opacity;
        const YuvFrame original = PatternFrame(c.width, c.height);
        YuvFrame banded = original;
        const rendertest::CompositorPtr compositor = rendertest::MakeCompositor(state.get());
        ASSERT_EQ(RenderFrame(state.get(), compositor.get(), banded.planes, banded.lineSizes,
                              "Wg Hello,\nÿ quiet", false),
                  1);
        YuvFrame reference = original;
        WholeFrameComposite(state.get(), compositor.get(), reference);

        const int chromaHeight = (c.height + 1) / 2;
        const int lumaCovered = CheckPlane(*state, *compositor, banded.luma, reference.luma,
                                           original.luma, c.width, c.height, 1, "luma");
        CheckPlane(*state, *compositor, banded.cb, reference.cb, original.cb, banded.chromaWidth,
                   chromaHeight, 2, "cb");
        CheckPlane(*state, *compositor, banded.cr, reference.cr, original.cr, banded.chromaWidth,
                   chromaHeight, 2, "cr");
        EXPECT_GT(lumaCovered, 0);
    }
}

// A frame with nothing to draw is not converted at all: it keeps every
// byte, and the converters are not even made for it.
TEST(RenderFrame, NothingToDrawLeavesTheFrameUnconverted) {
    const struct {
        const char* name;
        const char* text;
        int opacity;
        int textBottom;
    } cases[] = {
        {"empty answer", "", 100, 300},
        {"opacity 0", "Visible text", 0, 300},
        {"only spaces", "   ", 100, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatePtr state = MakeTextState(640, 360, 20, 2, c.textBottom);
        state->opacity = c.opacity;
        const YuvFrame original = PatternFrame(640, 360);
        YuvFrame frame = original;
        const SwsContext* converter = state->toBgrContext;
        ASSERT_EQ(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, c.text, false),
                  1);
        EXPECT_TRUE(frame.luma == original.luma && frame.cb == original.cb &&
                    frame.cr == original.cr);
        EXPECT_EQ(state->toBgrContext, converter);
    }
}
