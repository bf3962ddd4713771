// Only the sanitizer build can see a stray access, so only it spends the
// time on this table.
#ifdef SUBBURN_SANITIZED

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "render/compositor.h"
#include "render_fixtures.h"

using rendertest::MakeTextState;
using rendertest::StatePtr;
using rendertest::YuvFrame;

namespace {

struct Settings {
    int outlineWidth = 2;
    int lineSpacing = 0;
    int textBottom = -1;  // -1: near the bottom of the surface
    int opacity = 100;
    int pointSize = 18;
};

// `isWide` says which of the two strings is drawn; the other stays empty.
struct Text {
    std::string narrow;
    std::u16string wide;
    bool isWide;
};

std::vector<Text> HostileTexts() {
    std::string longLine;
    for (int i = 0; i < 3000; ++i) longLine += "word ";
    // With no space to break at, this line is too wide for the surfaces tested and can't be
    // wrapped between words.
    std::string unbroken(20000, 'W');
    std::string manyLines;
    for (int i = 0; i < 49; ++i) manyLines += "line\n";
    std::string highBytes;
    // The bytes start at 1 because the text is passed as a C string, which a zero byte would end.
    // The counter is an int, since an 8-bit one could not reach 256.
    for (int b = 1; b < 256; ++b) highBytes += static_cast<char>(b);
    // Surrogates without their partners: a high one before a letter, a low one after it, and a
    // high one before 0xFFFF. A combining accent, a line break and a byte order mark follow.
    std::u16string surrogates = {0xD800, u'a', 0xDC00, 0xDBFF, 0xFFFF, 0x0301, u'\n', 0xFEFF};
    return {
        {"", u"", false},
        {"\n", u"", false},
        {"\r\n\r\n", u"", false},
        {longLine, u"", false},
        {unbroken, u"", false},
        {manyLines, u"", false},
        {manyLines + "\n", u"", false},
        {highBytes, u"", false},
        {"", surrogates, true},
        {"", std::u16string(5000, u'字'), true},
    };
}

// One state and one frame serve all the texts, so whatever a long text leaves behind is still
// there when the next is drawn.
void RenderAll(int width, int height, const Settings& s) {
    StatePtr state = MakeTextState(width, height, s.pointSize, 0, 0);
    // A fatal failure here leaves this function but not the test that called it, so the caller has
    // to look for it.
    ASSERT_TRUE(state && state->enabled) << width << "x" << height;
    state->outlineWidth = s.outlineWidth;
    state->lineSpacing = s.lineSpacing;
    // On the smallest surface the default falls above the top edge: height 1 gives -4.
    state->textBottom = s.textBottom == -1 ? height - 5 : s.textBottom;
    state->opacity = s.opacity;
    YuvFrame frame(width, height, 100);
    for (const Text& t : HostileTexts()) {
        // The cast gives both branches one pointer type; the string itself lives in the table for
        // as long as the loop runs.
        const void* text = t.isWide ? static_cast<const void*>(t.wide.c_str()) : t.narrow.c_str();
        state->textUnchanged = false;
        // The result is ignored: a text may draw nothing, and what counts is that the sanitizer
        // reports no stray access.
        rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, text, t.isWide);
    }
}

}  // namespace

// Texts of any length and extreme settings on surfaces of any size draw
// only inside the renderer's buffers. One test a size, so that they run
// side by side.
struct SurfaceSize {
    int width, height;
};

class HostileInput : public testing::TestWithParam<SurfaceSize> {};

// Each loop varies one setting and leaves the others at their defaults. That makes 22 settings,
// each drawn with ten texts.
TEST_P(HostileInput, ExtremeSettingsStayInsideTheBuffers) {
    std::vector<Settings> table;
    for (int outline : {-5, 1, 7, 60, INT_MAX, INT_MIN}) {
        Settings s;
        s.outlineWidth = outline;
        table.push_back(s);
    }
    for (int spacing : {INT_MIN, -50, 30, INT_MAX}) {
        Settings s;
        s.lineSpacing = spacing;
        table.push_back(s);
    }
    for (int bottom : {INT_MIN, -100, 0, 5, 200, INT_MAX}) {
        Settings s;
        s.textBottom = bottom;
        table.push_back(s);
    }
    for (int opacity : {INT_MIN, 101, INT_MAX}) {
        Settings s;
        s.opacity = opacity;
        table.push_back(s);
    }
    // Unlike the other settings, the point size is used while the state is made, so even 0 has to
    // give an enabled state.
    for (int points : {0, 1, 200}) {
        Settings s;
        s.pointSize = points;
        table.push_back(s);
    }
    for (const Settings& s : table) {
        RenderAll(GetParam().width, GetParam().height, s);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostileInput,
                         testing::Values(SurfaceSize{1, 1}, SurfaceSize{2, 2}, SurfaceSize{3, 7},
                                         SurfaceSize{9, 9}, SurfaceSize{21, 5},
                                         SurfaceSize{160, 120}),
                         [](const testing::TestParamInfo<SurfaceSize>& size) {
                             // The size becomes part of the test's name, as in 160x120, so a
                             // failure shows which surface it came from.
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height);
                         });
#endif
