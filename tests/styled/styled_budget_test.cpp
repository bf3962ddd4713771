// The styled budget: values that would make libass rasterise gigabytes are
// clamped in the track it has read, each clamped event named once, and
// ordinary scripts are left exactly as they are.

#include "styled/styled_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "styled/ass_handles.h"
#include "styled/styled_renderer.h"
#include "support/test_paths.h"

namespace {

std::string Script(const std::string& info, const std::string& style, const std::string& text) {
    return "[Script Info]\nScriptType: v4.00+\n" + info +
           "\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
           "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
           "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
           "Encoding\nStyle: Default,DejaVu Sans," +
           style +
           ",&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,"
           "1\nStyle: Big,DejaVu Sans,100,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
           "100,100,0,0,1,2,0,2,10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
           "MarginL, MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:01.50,0:00:05.00,Default,,0,"
           "0,0,," +
           text + "\n";
}

struct Clamped {
    AssTrackPtr track;
    std::vector<std::string> warnings;
};

// The size of the script's last style of that name (libass puts a default
// style of its own first).
double FontSize(const ASS_Track& track, const std::string& name) {
    double size = -1;
    for (int i = 0; i < track.n_styles; ++i)
        if (track.styles[i].Name == name) size = track.styles[i].FontSize;
    return size;
}

Clamped Clamp(ASS_Library* library, const std::string& script) {
    std::vector<char> bytes(script.begin(), script.end());
    bytes.push_back('\0');
    Clamped clamped;
    clamped.track.reset(ass_read_memory(library, bytes.data(), bytes.size() - 1, nullptr));
    ClampToBudget(clamped.track.get(),
                  [&](const std::string& text) { clamped.warnings.push_back(text); });
    return clamped;
}

// With PlayResY 288 the largest effective size is 1152 script rows (4 frame
// heights); the style's size is 48.
TEST(StyledBudgetTest, EventTagsAreClampedAndNamed) {
    AssLibraryPtr library(ass_library_init());
    ASSERT_NE(library, nullptr);
    struct Case {
        const char* text;
        const char* drawn;
        const char* warning;  // empty: none
    } cases[] = {
        {"{\\fs10000}Hi", "{\\fs1152}Hi", "\\fs10000 is drawn as \\fs1152"},
        {"{\\fs 1e5\\b1}Hi", "{\\fs1152\\b1}Hi", "\\fs 1e5 is drawn as \\fs1152"},
        {"{\\fscx100000\\fscy100000}Hi", "{\\fscx2400\\fscy2400}Hi",
         "\\fscx100000 is drawn as \\fscx2400 (a font at most 4 times the frame height), and 1 "
         "more"},
        {"{\\fs+500}Hi", "{\\fs+230}Hi", "\\fs+500 is drawn as \\fs+230"},
        {"{\\t(0,500,\\fs5000)}Hi", "{\\t(0,500,\\fs1152)}Hi", "\\fs5000 is drawn as \\fs1152"},
        // The largest size seen bounds a later scale, as an animation mixes them.
        {"{\\fs1000\\t(\\fs10\\fscy1000)}Hi", "{\\fs1000\\t(\\fs10\\fscy115.2)}Hi",
         "\\fscy1000 is drawn as \\fscy115.2"},
        {"{\\rBig\\fscy2000}Hi", "{\\rBig\\fscy1152}Hi", "\\fscy2000 is drawn as \\fscy1152"},
        {"{\\blur500\\be300}Hi", "{\\blur100\\be127}Hi", "\\blur500 is drawn as \\blur100"},
        // What the budget allows, and text outside override blocks, stay.
        {"{\\fs200\\fscx150\\fsp1000\\blur3}\\fs99999 {x}",
         "{\\fs200\\fscx150\\fsp1000\\blur3}"
         "\\fs99999 {x}",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Clamped clamped = Clamp(library.get(), Script("PlayResY: 288\n", "48", c.text));
        ASSERT_NE(clamped.track, nullptr);
        ASSERT_EQ(clamped.track->n_events, 1);
        EXPECT_STREQ(clamped.track->events[0].Text, c.drawn);
        if (*c.warning == '\0') {
            EXPECT_TRUE(clamped.warnings.empty());
            continue;
        }
        ASSERT_EQ(clamped.warnings.size(), 1u);
        EXPECT_EQ(clamped.warnings[0].rfind("styled subtitles: event 1 (0:00:01.50): ", 0), 0u)
            << clamped.warnings[0];
        EXPECT_NE(clamped.warnings[0].find(c.warning), std::string::npos) << clamped.warnings[0];
    }
}

TEST(StyledBudgetTest, ScriptSizesAndStylesAreClamped) {
    AssLibraryPtr library(ass_library_init());
    Clamped tiny = Clamp(library.get(), Script("PlayResX: 1\nPlayResY: 1\n", "48", "Hi"));
    EXPECT_EQ(tiny.track->PlayResX, 16);
    EXPECT_EQ(tiny.track->PlayResY, 16);
    // 4 x 16 rows: the large style is too large for the script.
    EXPECT_EQ(FontSize(*tiny.track, "Default"), 48);
    EXPECT_EQ(FontSize(*tiny.track, "Big"), 64);
    ASSERT_FALSE(tiny.warnings.empty());
    EXPECT_NE(tiny.warnings[0].find("PlayResX 1 and PlayResY 1 are drawn as 16 and 16"),
              std::string::npos)
        << tiny.warnings[0];

    Clamped huge = Clamp(library.get(), Script("PlayResY: 288\n", "100000", "Hi"));
    EXPECT_EQ(FontSize(*huge.track, "Default"), 1152);
    ASSERT_EQ(huge.warnings.size(), 1u);
    EXPECT_EQ(huge.warnings[0],
              "styled subtitles: style 'Default': Fontsize 100000 is drawn as 1152");

    // A script that names no size keeps libass's own choice.
    Clamped unsized = Clamp(library.get(), Script("", "48", "Hi"));
    EXPECT_EQ(unsized.track->PlayResY, 0);
    EXPECT_TRUE(unsized.warnings.empty());
}

// Hundreds of clamped events give a few warnings by name and one count.
TEST(StyledBudgetTest, ManyClampedEventsAreCounted) {
    AssLibraryPtr library(ass_library_init());
    std::string script = Script("PlayResY: 288\n", "48", "{\\fs9999}0");
    for (int i = 1; i < 300; ++i)
        script += "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fs9999}" +
                  std::to_string(i) + "\n";
    const Clamped clamped = Clamp(library.get(), script);
    ASSERT_EQ(clamped.warnings.size(), 6u);
    EXPECT_EQ(clamped.warnings.back(),
              "styled subtitles: 295 more events or styles are clamped likewise");
}

// Through the renderer: the warning comes with the first frame drawn, once,
// and the clamped event draws within the frame.
TEST(StyledBudgetTest, TheRendererWarnsAtItsFirstFrame) {
    StyledScript script;
    script.text = Script("PlayResY: 288\n", "48", "{\\fs100000}Hi");
    StyledSettings settings;
    settings.frameWidth = 320;
    settings.frameHeight = 180;
    std::vector<std::string> warnings;
    auto renderer = StyledRenderer::Create(script, settings, [&](const std::string& text) {
        if (text.rfind("styled subtitles:", 0) == 0) warnings.push_back(text);
    });
    ASSERT_NE(renderer, nullptr);
    bool changed = false;
    EXPECT_TRUE(warnings.empty()) << "nothing is told before drawing starts";
    const std::vector<SubtitleImage>& images = renderer->Render(2000, kWorkingCoding, &changed);
    EXPECT_FALSE(images.empty());
    renderer->Render(3000, kWorkingCoding, &changed);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\\fs100000 is drawn as \\fs1152"), std::string::npos);
}

}  // namespace
