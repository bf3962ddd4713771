/*
 * Runs one table of colour strings through ParseColourWithOpacity and compares validity, colour
 * and opacity with what each row expects; for a rejected string the return value alone is checked.
 */
#include "platform/colour_text.h"

#include <gtest/gtest.h>

namespace {

// Colours come back as COLORREF, 0x00BBGGRR; opacities from 0 to 255.
TEST(ColourText, NamesHexAndOpacities) {
    const struct {
        const char* text;
        bool valid;
        COLORREF colour;
        // The opacity is scaled to 255 and rounded to nearest: 0.5 gives 127.5, so 128, while 60%
        // gives exactly 153.
        int opacity;
    } cases[] = {
        {"red", true, 0x0000FF, 255},
        {"Grey", true, 0x808080, 255},
        {"#FF8000", true, 0x0080FF, 255},
        {"ff8000", true, 0x0080FF, 255},
        {"0x0000ff", true, 0xFF0000, 255},
        {"#0f0", true, 0x00FF00, 255},
        {"black@0.5", true, 0, 128},
        {"black@0", true, 0, 0},
        {"white@60%", true, 0xFFFFFF, 153},
        {"white@100%", true, 0xFFFFFF, 255},
        {"", false, 0, 0},
        {"#12345", false, 0, 0},
        {"#GGGGGG", false, 0, 0},
        {"reddish", false, 0, 0},
        {"red@", false, 0, 0},
        {"red@1.2", false, 0, 0},
        {"red@50", false, 0, 0},
        {"red@1..0", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Neither start value occurs among the expected results, so a successful parse that leaves
        // an output unwritten fails.
        COLORREF colour = 0x123456;
        int opacity = -1;
        EXPECT_EQ(ParseColourWithOpacity(c.text, &colour, &opacity), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(colour, c.colour) << c.text;
        EXPECT_EQ(opacity, c.opacity) << c.text;
    }
}

}  // namespace
