// Outlines of every width against the reference conversion: the canvases
// must be byte for byte the same, with text inside the canvas, across its
// edges and beyond them, and over a canvas that already holds pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reference_outline.h"
#include "render/render_state.h"
#include "render/text_canvas.h"
#include "render_fixtures.h"
#include "support/text_surface.h"

using rendertest::StatePtr;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 72;

struct Placement {
    const char* name;
    int64_t rowShift;  // added to canvasRowOfTop: positive moves text up
    ScanWindow window;
};

// A bitmap row y lands on canvas row 71 + rowShift - y, and rows outside 0 to 71 are cut off. A
// shift of 50 loses bitmap rows 0 to 49, and -45 loses those from 27 on. With 120 all the text is
// off the canvas, its nearest possible row being 120, and only a wide outline can reach back in.
// The narrow window leaves out bitmap pixels that hold text, so neither conversion may read past
// it.
const Placement kPlacements[] = {
    {"inside", 0, {0, kWidth - 1, 0, kHeight - 1}},
    {"across the top", 50, {0, kWidth - 1, 0, kHeight - 1}},
    {"across the bottom", -45, {0, kWidth - 1, 0, kHeight - 1}},
    {"far above", 120, {0, kWidth - 1, 0, kHeight - 1}},
    {"narrow window", 0, {30, 70, 10, 40}},
};

StatePtr OutlineState(int outlineWidth, RgbColour text, RgbColour outline) {
    StatePtr state(CreateRenderState(kWidth, kHeight));
    state->outlineWidth = outlineWidth;
    state->textColour = text;
    state->outlineColour = outline;
    return state;
}

std::vector<uint8_t> Canvas(const RenderState& state) {
    return std::vector<uint8_t>(state.canvas, state.canvas + kWidth * kHeight * 4);
}

// Rows outside the painted range hold nothing, as the redraw's clearing
// and the blend rely on.
bool InkWithinPaintedRows(const RenderState& state) {
    for (int row = 0; row < kHeight; ++row) {
        if (row >= state.paintedFirstRow && row <= state.paintedLastRow) continue;
        const uint8_t* bytes = state.canvas + static_cast<size_t>(row) * kWidth * 4;
        for (int i = 0; i < kWidth * 4; ++i) {
            if (bytes[i] != 0) return false;
        }
    }
    return true;
}

// Three texts, 17 widths, five places and two colour pairs make 510 comparisons. The all-black
// pair exercises the replacement of black by (1, 1, 1).
TEST(OutlineWidths, CanvasesEqualTheReferenceForEveryWidthAndPlace) {
    const char* texts[] = {"Ag", "wide\nQj", "|"};
    const int widths[] = {1, 2, 3, 8, 9, 10, 13, 19, 20, 21, 24, 33, 41, 60, 90, 150, 240};
    struct Colours {
        RgbColour text, outline;
    } colours[] = {{{200, 100, 50}, {10, 20, 30}}, {{0, 0, 0}, {0, 0, 0}}};
    for (const char* text : texts) {
        TextSurface surface(kWidth, kHeight, DescribeFont("DejaVu Sans", -14));
        RECT rect{20, 14, kWidth - 20, kHeight};
        DrawTextA(surface.dc(), text, -1, &rect, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        // The bitmap is stored bottom row first, so the last row's address is the start of the
        // pixels, which is what both conversions expect. They only read it, so one drawing serves
        // all the cases of a text.
        const auto* bits = surface.Pixel(0, kHeight - 1);
        for (int u : widths) {
            for (const Placement& place : kPlacements) {
                for (const Colours& colour : colours) {
                    SCOPED_TRACE(std::string(text) + ", width " + std::to_string(u) + ", " +
                                 place.name);
                    const int64_t rowOfTop = kHeight - 1 + place.rowShift;
                    // Each conversion gets a state of its own, since both write to the canvas and
                    // the second would otherwise start from the first one's result.
                    StatePtr fast = OutlineState(u, colour.text, colour.outline);
                    StatePtr reference = OutlineState(u, colour.text, colour.outline);
                    PaintCanvas(fast.get(), bits, place.window, rowOfTop);
                    rendertest::ReferencePaintCanvas(reference.get(), bits, place.window, rowOfTop);
                    EXPECT_TRUE(Canvas(*fast) == Canvas(*reference));
                    EXPECT_TRUE(InkWithinPaintedRows(*fast));
                }
            }
        }
    }
}

TEST(OutlineWidths, AnOutlineKeepsTheCoverageAlreadyOnTheCanvas) {
    TextSurface surface(kWidth, kHeight, DescribeFont("DejaVu Sans", -14));
    RECT rect{20, 20, kWidth - 20, kHeight};
    DrawTextA(surface.dc(), "Ox", -1, &rect, DT_CENTER | DT_NOPREFIX);
    const auto* bits = surface.Pixel(0, kHeight - 1);
    const ScanWindow all{0, kWidth - 1, 0, kHeight - 1};
    for (int u : {4, 12, 30}) {
        SCOPED_TRACE("width " + std::to_string(u));
        StatePtr fast = OutlineState(u, {250, 250, 250}, {5, 60, 90});
        StatePtr reference = OutlineState(u, {250, 250, 250}, {5, 60, 90});
        for (int i = 0; i < kWidth * kHeight * 4; ++i) {
            // The pattern runs through 0 to 100, the range of the coverage byte: the first four
            // coverage bytes are 21, 49, 77 and 4. Some therefore exceed what the outline brings
            // and must survive, while others must be raised. As the pattern also fills rows that
            // are not painted, the painted-row check of the other test cannot be used here.
            fast->canvas[i] = reference->canvas[i] = static_cast<uint8_t>((i * 7) % 101);
        }
        PaintCanvas(fast.get(), bits, all, kHeight - 1);
        rendertest::ReferencePaintCanvas(reference.get(), bits, all, kHeight - 1);
        EXPECT_TRUE(Canvas(*fast) == Canvas(*reference));
    }
}

}  // namespace
