#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "render/compositor.h"
#include "render/render_state.h"
#include "render_fixtures.h"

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
    BlendFixture() : state(CreateRenderState(4, 3)) {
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
        BlendCanvas(blend.state.get());
        EXPECT_EQ(blend.Working(2, 1), c.expected) << c.opacity << " " << int(c.coverage);
        EXPECT_EQ(blend.Working(1, 1), (Bgr{200, 200, 200}));
    }
}

TEST(BlendCanvas, CanvasRowZeroIsTheBottomFrameRow) {
    BlendFixture blend;
    blend.state->opacity = 100;
    blend.PutCanvas(0, 0, 1, 2, 3, 100);
    BlendCanvas(blend.state.get());
    EXPECT_EQ(blend.Working(0, 2), (Bgr{1, 2, 3}));
    EXPECT_EQ(blend.Working(0, 0), (Bgr{200, 200, 200}));
}

// An empty canvas pixel (black) is left alone, whatever its coverage.
TEST(BlendCanvas, BlackCanvasPixelsAreEmpty) {
    BlendFixture blend;
    blend.state->opacity = 100;
    blend.PutCanvas(1, 1, 0, 0, 0, 100);
    BlendCanvas(blend.state.get());
    EXPECT_EQ(blend.Working(1, 1), (Bgr{200, 200, 200}));
}

TEST(RenderFrame, DisabledStateLeavesTheFrameAlone) {
    StatePtr state(CreateRenderState(0, 0));
    YuvFrame frame(16, 16, 90);
    EXPECT_EQ(RenderFrame(state.get(), frame.planes, frame.lineSizes, "x", false), 0);
    EXPECT_EQ(RenderFrame(nullptr, frame.planes, frame.lineSizes, "x", false), 0);
    EXPECT_EQ(frame.Luma(3, 3), 90);
}

// With nothing to blend the frame goes through both conversions and keeps
// its picture.
TEST(RenderFrame, EmptyTextRoundTripsTheFrame) {
    StatePtr state(CreateRenderState(64, 32));
    state->opacity = 100;
    YuvFrame frame(64, 32, 120, 90, 160);
    EXPECT_EQ(RenderFrame(state.get(), frame.planes, frame.lineSizes, "", false), 1);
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
        RenderFrame(state.get(), frame.planes, frame.lineSizes, "", false);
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
    EXPECT_EQ(RenderFrame(state.get(), frame.planes, frame.lineSizes, u"text", true), 1);
    EXPECT_EQ(frame.Luma(10, 10), 150);
    EXPECT_EQ(frame.Luma(31, 31), 150);
}
