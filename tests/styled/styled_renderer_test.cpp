// The styled renderer on its own: scripts from a file or a media track,
// the fonts it warns about, and the colours a YCbCr Matrix header asks for.

#include "styled/styled_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "styled/font_warnings.h"
#include "support/test_paths.h"

namespace {

const char kHeader[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 180\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Test Face,20,&H000000FF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,"
    "0,1,0,0,2,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

StyledSettings Frame320() {
    StyledSettings settings;
    settings.frameWidth = 320;
    settings.frameHeight = 180;
    return settings;
}

// A track's header, its events as the track stores them and a font
// attached beside it: the events show in their spans, from start up to,
// not including, start + duration.
TEST(StyledRendererTest, DrawsATrackWithItsAttachedFont) {
    StyledScript track;
    track.text = kHeader;
    track.events = {{1000, 1000, "0,0,Default,,0,0,0,,From a track"}};
    track.fonts = {
        {"test-face.ttf", testpaths::ReadFile(testpaths::Fixture("fonts/DejaVuSans.ttf"))}};
    auto renderer = StyledRenderer::Create(track, Frame320(), nullptr);
    ASSERT_NE(renderer, nullptr);
    bool changed = false;
    EXPECT_TRUE(renderer->Render(500, kWorkingCoding, &changed).empty());
    const std::vector<SubtitleImage>& images = renderer->Render(1500, kWorkingCoding, &changed);
    ASSERT_FALSE(images.empty());
    EXPECT_TRUE(changed);
    // The text colour is &H000000FF: red, opaque.
    EXPECT_EQ(images.back().colour.red, 255);
    EXPECT_EQ(images.back().colour.blue, 0);
    EXPECT_EQ(images.back().opacity, 255);
    renderer->Render(1600, kWorkingCoding, &changed);
    EXPECT_FALSE(changed) << "a still event is reported unchanged";
    EXPECT_TRUE(renderer->Render(2000, kWorkingCoding, &changed).empty()) << "the end is not shown";
}

// The width the images of `time` span, from the leftmost to the rightmost.
int32_t DrawnWidth(StyledRenderer& renderer, int64_t time) {
    bool changed = false;
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (const SubtitleImage& image : renderer.Render(time, kWorkingCoding, &changed)) {
        left = std::min(left, image.x);
        right = std::max(right, image.x + image.width);
    }
    return right > left ? right - left : 0;
}

// Frame pixels shown twice as wide as tall (an anamorphic frame) get text
// half as wide, so that on screen it has the shape of a square-pixel frame's.
TEST(StyledRendererTest, WidePixelsGetNarrowerText) {
    StyledScript track;
    track.text = kHeader;
    track.events = {{0, 1000, "0,0,Default,,0,0,0,,Wide pixels"}};
    track.fonts = {
        {"test-face.ttf", testpaths::ReadFile(testpaths::Fixture("fonts/DejaVuSans.ttf"))}};
    auto square = StyledRenderer::Create(track, Frame320(), nullptr);
    StyledSettings wide = Frame320();
    wide.pixelAspect = 2.0;
    auto anamorphic = StyledRenderer::Create(track, wide, nullptr);
    ASSERT_NE(square, nullptr);
    ASSERT_NE(anamorphic, nullptr);
    const int32_t squareWidth = DrawnWidth(*square, 500);
    const int32_t wideWidth = DrawnWidth(*anamorphic, 500);
    ASSERT_GT(squareWidth, 40);
    EXPECT_NEAR(wideWidth, squareWidth / 2, squareWidth / 10);
}

TEST(StyledRendererTest, UnreadableScriptsGiveNoRenderer) {
    StyledScript empty;
    EXPECT_EQ(StyledRenderer::Create(empty, StyledSettings(), nullptr), nullptr)
        << "a frame without pixels";
    StyledScript garbage;
    garbage.text = std::string("\xff\xfe\0\0garbage\n", 12);
    auto renderer = StyledRenderer::Create(garbage, Frame320(), nullptr);
    if (renderer) {
        bool changed = false;
        EXPECT_TRUE(renderer->Render(0, kWorkingCoding, &changed).empty());
    }
}

TEST(FontWarningsTest, OneWarningPerMissingNameNamingTheFontUsed) {
    const std::string dejavu = testpaths::Fixture("fonts/DejaVuSans.ttf");
    std::vector<std::string> warnings;
    FontWarnings fonts([&](const std::string& w) { warnings.push_back(w); });
    const struct {
        std::string message;
        size_t warningsAfter;
    } cases[] = {
        {"fontselect: (Missing Face, 400, 0) -> " + dejavu + ", 0, DejaVuSans", 1},
        {"fontselect: (missing face, 700, 1) -> " + dejavu + ", 0, DejaVuSans", 1},  // seen
        {"fontselect: (DejaVu Sans, 400, 0) -> " + dejavu + ", 0, DejaVuSans", 1},   // found
        {"fontselect: (@DejaVuSans, 400, 0) -> " + dejavu + ", 0, DejaVuSans", 1},   // vertical
        {"fontselect: (Face, With, Commas, 400, 0) -> " + dejavu + ", 0, DejaVuSans", 2},
        {"fontselect: (Embedded, 400, 0) -> embedded.ttf, 0, (none)", 2},  // in memory
        {"libass API version: 0x1701000", 2},
        {"fontselect: (broken", 2},
    };
    for (const auto& c : cases) {
        fonts.Message(c.message);
        EXPECT_EQ(warnings.size(), c.warningsAfter) << c.message;
    }
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "font \"Missing Face\" is not installed; drawn with \"DejaVu Sans\" instead");
    EXPECT_NE(warnings[1].find("\"Face, With, Commas\""), std::string::npos);
}

// The red text of a script with `matrixHeader` in its Script Info, as the
// renderer hands it over for a frame coded with `target`.
RgbColour RedFor(const char* matrixHeader, const ColourCoding& target) {
    std::string text = kHeader;
    text.insert(text.find("PlayResX"), matrixHeader);
    StyledScript script;
    script.text = text;
    script.events = {{0, 1000, "0,0,Default,,0,0,0,,Red"}};
    script.fonts = {
        {"test-face.ttf", testpaths::ReadFile(testpaths::Fixture("fonts/DejaVuSans.ttf"))}};
    auto renderer = StyledRenderer::Create(script, Frame320(), nullptr);
    bool changed = false;
    const std::vector<SubtitleImage>& images = renderer->Render(500, target, &changed);
    return images.empty() ? RgbColour{0, 0, 0} : images.back().colour;
}

bool IsRed(RgbColour c) { return c.red == 255 && c.green == 0 && c.blue == 0; }

TEST(YCbCrMatrixTest, ColoursFollowTheScriptsMatrix) {
    const ColourCoding bt709{YcbcrMatrix::kBt709, false};
    const ColourCoding rgb{YcbcrMatrix::kBt601, false, true};
    // Scripts meant for the frame's own coding, or for none, keep their red.
    EXPECT_TRUE(IsRed(RedFor("", kWorkingCoding))) << "no header: studio-range BT.601";
    EXPECT_TRUE(IsRed(RedFor("YCbCr Matrix: TV.601\n", kWorkingCoding)));
    EXPECT_TRUE(IsRed(RedFor("YCbCr Matrix: None\n", bt709)));
    EXPECT_TRUE(IsRed(RedFor("YCbCr Matrix: TV.709\n", bt709)));
    EXPECT_TRUE(IsRed(RedFor("YCbCr Matrix: TV.709\n", rgb))) << "R'G'B' frames take it as it is";
    // Red meant for BT.709 is another red in a BT.601 frame, and the other
    // way round; a script without the header is BT.601's.
    EXPECT_LT(RedFor("YCbCr Matrix: TV.709\n", kWorkingCoding).red, 255);
    EXPECT_FALSE(IsRed(RedFor("", bt709)));
    EXPECT_TRUE(IsRed(RedFor("YCbCr Matrix: PC.709\n", ColourCoding{YcbcrMatrix::kBt709, true})));
}

}  // namespace
