// What the renderer draws, against reference pictures made with the fonts
// the tests carry. To renew a reference after a deliberate change, run the
// suite with SUBBURN_PNG_DIR set, look at the pictures it writes there and
// copy them into tests/fixtures/render.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/compositor.h"
#include "render_fixtures.h"
#include "support/test_paths.h"

using rendertest::MakeTextState;
using rendertest::StatePtr;
using rendertest::YuvFrame;

namespace {

// Rasterisers of other versions may move an anti-aliased edge by a level
// or two, and an edge pixel now and then by more; a moved, resized or
// missing glyph changes far more pixels than this allows.
constexpr int kLevels = 16;
constexpr double kShareOfPixels = 0.005;

TEST(ReferenceImage, RenderedFramesMatchTheirReferences) {
    ASSERT_TRUE(rendertest::FontsPinned());
    const struct {
        const char* name;
        int width, height;
        const char* text;
        int points, outline, textBottom, opacity;
        uint8_t background;
    } cases[] = {
        {"outlined_line", 320, 96, "Subtitles burnt in", 18, 2, 86, 100, 60},
        {"two_lines_wide_outline", 320, 120, "Line one\nand line two", 14, 4, 110, 100, 200},
        {"half_opacity", 240, 80, "HHHH wide", 20, 0, 70, 50, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatePtr state = MakeTextState(c.width, c.height, c.points, c.outline, c.textBottom);
        state->opacity = c.opacity;
        YuvFrame frame(c.width, c.height, c.background);
        ASSERT_EQ(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, c.text, false),
                  1);
        rendertest::DumpLumaPng(frame, c.name);

        int width = 0, height = 0;
        const std::vector<uint8_t> reference = rendertest::ReadPngLuma(
            testpaths::Fixture(std::string("render/") + c.name + ".png"), &width, &height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        int64_t differing = 0;
        int64_t inked = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int expected = reference[static_cast<size_t>(y) * width + x];
                differing += std::abs(frame.Luma(x, y) - expected) > kLevels;
                inked += std::abs(expected - c.background) > kLevels;
            }
        }
        EXPECT_GT(inked, c.width * c.height / 50) << "the reference shows text";
        EXPECT_LE(differing, static_cast<int64_t>(kShareOfPixels * c.width * c.height));
    }
}

}  // namespace
