#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi.h"

namespace {

constexpr UINT kMeasure = DT_NOPREFIX | DT_CALCRECT | DT_EXTERNALLEADING | DT_WORDBREAK;

HFONT MakeFont(const char* face, LONG height) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWeight = FW_NORMAL;
    std::strncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&logFont);
}

int MeasureHeight(HDC dc, const char16_t* text) {
    RECT rect{10, 0, 630, 480};
    const int height = DrawTextW(dc, text, -1, &rect, kMeasure);
    EXPECT_EQ(rect.bottom, height) << "bottom is top plus height";
    return height;
}

TEST(DrawTextMeasure, EachLineEndStartsALine) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont("DejaVu Sans", -40);
    ASSERT_NE(font, nullptr);
    SelectObject(dc, font);
    const int one = MeasureHeight(dc, u"A");
    EXPECT_GT(one, 40);
    EXPECT_EQ(MeasureHeight(dc, u"A\nB"), 2 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\rB"), 2 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\r\nB"), 2 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\n\rB"), 3 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\n\nB"), 3 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\n"), one);  // a final line end adds no line
    EXPECT_EQ(MeasureHeight(dc, u"A\n\n"), 2 * one);
    EXPECT_EQ(MeasureHeight(dc, u""), 0);
    DeleteDC(dc);
    EXPECT_EQ(DeleteObject(font), 1);
}

TEST(DrawTextMeasure, NarrowAndWideEntryPointsAgreeOnAscii) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont("DejaVu Sans", -30);
    SelectObject(dc, font);
    RECT wide{0, 0, 200, 100};
    RECT narrow{0, 0, 200, 100};
    EXPECT_EQ(DrawTextW(dc, u"Hello\nworld", -1, &wide, kMeasure),
              DrawTextA(dc, "Hello\nworld", -1, &narrow, kMeasure));
    EXPECT_EQ(wide.right, narrow.right);
    EXPECT_EQ(wide.bottom, narrow.bottom);
    RECT rect{0, 0, 200, 100};
    EXPECT_EQ(DrawTextW(dc, u"A\nB", 1, &rect, kMeasure), MeasureHeight(dc, u"A"));
    EXPECT_EQ(DrawTextW(nullptr, u"A", -1, &rect, kMeasure), 0);
    EXPECT_EQ(DrawTextW(dc, nullptr, -1, &rect, kMeasure), 0);
    EXPECT_EQ(DrawTextW(dc, u"A", -1, nullptr, kMeasure), 0);
    EXPECT_EQ(DrawTextW(dc, u"A", -2, &rect, kMeasure), 0);
    DeleteDC(dc);
    DeleteObject(font);
}

TEST(DrawTextMeasure, ContextWithoutFontUsesItsDefaultFont) {
    HDC dc = CreateCompatibleDC(nullptr);
    RECT rect{0, 0, 200, 100};
    EXPECT_GT(DrawTextW(dc, u"A", -1, &rect, kMeasure), 0);
    DeleteDC(dc);
}

}  // namespace
