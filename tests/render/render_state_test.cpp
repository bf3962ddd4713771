/*
 * Checks how a render state is created and destroyed, and how a font request turns into the
 * state's logical font. Apart from the test of DestroyRenderState itself, states are held in a
 * StatePtr, whose deleter destroys them even when an assertion ends the test early. The font tests
 * fill a FontSpec, hand it to CreateOverlayFont and read the outcome back from logFont, font and
 * styleDirty. No text is drawn here.
 */
#include "render/render_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "render/overlay_font.h"
#include "render_fixtures.h"

using rendertest::OptionFontSpec;
using rendertest::StatePtr;

TEST(CreateRenderState, StartsEnabledWithSizesBuffersAndConverters) {
    StatePtr state(CreateRenderState(64, 48));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->enabled);
    EXPECT_EQ(state->surfaceWidth, 64);
    EXPECT_EQ(state->surfaceHeight, 48);
    EXPECT_EQ(state->canvasWidth, 64);
    EXPECT_EQ(state->canvasHeight, 48);
    EXPECT_EQ(state->scalerFlags, 4);
    EXPECT_EQ(state->opacity, 0);
    EXPECT_FALSE(state->styleDirty);
    EXPECT_FALSE(state->textUnchanged);
    EXPECT_EQ(state->font, nullptr);
    // A new state has no GDI surface yet; tests that draw get one from EnsureSurface.
    EXPECT_EQ(state->memoryDC, nullptr);
    EXPECT_EQ(state->bitmap, nullptr);
    EXPECT_NE(state->toBgrContext, nullptr);
    EXPECT_NE(state->toYuvContext, nullptr);
    // Both pointers name the same memory, so it has one owner and must be released only once.
    EXPECT_EQ(state->ownFramePlane, state->framePicture.data[0]);
    // Rows are packed: 64 pixels of 3 bytes make 192 bytes, with no padding.
    EXPECT_EQ(state->workingPicture.linesize[0], 64 * 3);
    ASSERT_NE(state->canvas, nullptr);
    for (int i = 0; i < 64 * 48 * 4; ++i) ASSERT_EQ(state->canvas[i], 0) << i;
}

TEST(CreateRenderState, DefaultTextRowIs85ForUsualHeights) {
    // The row is a fixed default that does not scale with these heights.
    for (int height : {480, 576, 720, 1080}) {
        StatePtr state(CreateRenderState(16, height));
        ASSERT_TRUE(state && state->enabled) << height;
        EXPECT_EQ(state->textBottom, 85) << height;
    }
}

// Sizes without pixels or whose buffers cannot be addressed leave a record
// that is not enabled and holds nothing.
TEST(CreateRenderState, UnusableSizesLeaveTheRecordDisabled) {
    // 46341 x 46341 is 2,147,488,281, just above INT_MAX. 30000 x 30000 pixels still fit an int,
    // but at 4 bytes each they need 3,600,000,000 bytes, which do not.
    const struct {
        int width, height;
    } cases[] = {
        {0, 0},         {0, 480},           {640, 0},       {-640, 480},
        {640, -480},    {INT_MIN, 1},       {1, INT_MIN},   {INT_MAX, 1},
        {1, INT_MAX},   {INT_MAX, INT_MAX}, {46341, 46341}, {30000, 30000},
        {65536, 65536}, {1000000, 1000},    {20000, 20000}, {8, 100000000},
    };
    for (const auto& c : cases) {
        StatePtr state(CreateRenderState(c.width, c.height));
        // A record comes back even for these sizes, so callers have to look at enabled and not
        // just test for null.
        ASSERT_TRUE(state) << c.width << "x" << c.height;
        EXPECT_FALSE(state->enabled) << c.width << "x" << c.height;
        EXPECT_EQ(state->canvas, nullptr) << c.width << "x" << c.height;
    }
}

TEST(DestroyRenderState, AcceptsNullAndDisabledRecords) {
    DestroyRenderState(nullptr);
    DestroyRenderState(CreateRenderState(0, 0));
}

TEST(CreateOverlayFont, HeightIsPointsAt125Over96WithoutInternalLeading) {
    // 48 x 125 / 96 = 62.5 becomes 63 and 24 gives 31.25, so 31: the result is rounded to the
    // nearest pixel. The sign of the request does not matter; the negative lfHeight makes GDI
    // match character height instead of cell height.
    const struct {
        int points;
        LONG lfHeight;
    } cases[] = {{48, -63}, {-48, -63}, {24, -31}, {0, 0}};
    for (const auto& c : cases) {
        StatePtr state(CreateRenderState(32, 32));
        FontSpec fontSpec = OptionFontSpec(c.points, "DejaVu Sans");
        EXPECT_EQ(CreateOverlayFont(state.get(), &fontSpec), 0) << c.points;
        EXPECT_EQ(state->logFont.lfHeight, c.lfHeight) << c.points;
    }
}

TEST(CreateOverlayFont, CopiesTheStyleFieldsAndMarksTheStyleDirty) {
    StatePtr state(CreateRenderState(32, 32));
    FontSpec fontSpec = OptionFontSpec(20, "Liberation Sans");
    fontSpec.weight = 700;
    fontSpec.italic = 1;
    ASSERT_EQ(CreateOverlayFont(state.get(), &fontSpec), 0);
    const LOGFONTA& font = state->logFont;
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfCharSet, 1);
    EXPECT_EQ(font.lfClipPrecision, 2);
    EXPECT_EQ(font.lfQuality, 6);
    EXPECT_STREQ(font.lfFaceName, "Liberation Sans");
    EXPECT_NE(state->font, nullptr);
    EXPECT_TRUE(state->styleDirty);
}

TEST(CreateOverlayFont, FaceNameIsCutTo31CharactersAndEmptyMeansArial) {
    StatePtr state(CreateRenderState(32, 32));
    const std::string forty(40, 'x');
    FontSpec fontSpec = OptionFontSpec(20, forty.c_str());
    CreateOverlayFont(state.get(), &fontSpec);
    // lfFaceName holds 32 characters including the terminator, which leaves 31 for the name.
    EXPECT_EQ(std::string(state->logFont.lfFaceName), std::string(31, 'x'));

    fontSpec = OptionFontSpec(20, "");
    CreateOverlayFont(state.get(), &fontSpec);
    EXPECT_STREQ(state->logFont.lfFaceName, "Arial");
    EXPECT_EQ(OverlayFaceName(""), nullptr);
    EXPECT_EQ(OverlayFaceName(nullptr), nullptr);
    EXPECT_STREQ(OverlayFaceName("DejaVu Sans"), "DejaVu Sans");
}

// An unterminated face name is read no further than its 31st character.
TEST(CreateOverlayFont, UnterminatedFaceNameStaysInsideTheRecord) {
    StatePtr state(CreateRenderState(32, 32));
    FontSpec fontSpec = OptionFontSpec(20, "");
    std::memset(fontSpec.faceName, 'y', sizeof(fontSpec.faceName));
    CreateOverlayFont(state.get(), &fontSpec);
    EXPECT_EQ(std::string(state->logFont.lfFaceName), std::string(31, 'y'));
}

TEST(CreateOverlayFont, ReplacingTheFontKeepsOneAndExtremeHeightsAreSafe) {
    StatePtr state(CreateRenderState(32, 32));
    // The ordinary size comes last, so the final height shows that the extreme requests left
    // nothing behind: 36 x 125 / 96 = 46.875, rounded to 47.
    for (int points : {12, INT_MIN, INT_MAX, 36}) {
        FontSpec fontSpec = OptionFontSpec(points, "DejaVu Sans");
        CreateOverlayFont(state.get(), &fontSpec);
    }
    EXPECT_EQ(state->logFont.lfHeight, -47);
    EXPECT_NE(state->font, nullptr);
}
