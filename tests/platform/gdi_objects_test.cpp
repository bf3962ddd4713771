/*
 * Checks GDI calls by what they return: MulDiv rounding and failure, device contexts, 24-bit
 * bitmaps, and saving and restoring context state. The context tests turn on one ownership rule: a
 * bitmap can be deleted only when no context refers to it, either as its current selection or in a
 * saved state. They therefore select the earlier object back or delete the context first, and the
 * result of each delete shows who still holds the bitmap. Nothing is drawn here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/gdi.h"
#include "support/text_surface.h"

namespace {

struct MulDivCase {
    int number;
    int numerator;
    int denominator;
    int expected;
};

// Rounding works on the magnitude and the sign is applied to the result, whichever arguments are
// negative. The first row is itself a half: 36 * 51840 / 27648 = 67.5, which becomes 68.
TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero) {
    const MulDivCase cases[] = {
        {36, 720 * 72, 96 * 288, 68},  // the default text height of a 720-row frame
        {48, 125, 96, 63},             // 62.5 rounds up
        {-48, 125, 96, -63},           // and -62.5 down
        {48, -125, 96, -63},
        {48, 125, -96, -63},
        {-48, -125, -96, -63},
        {-48, 125, -96, 63},
        {10, 1, 4, 3},  // 2.5
        {9, 1, 4, 2},   // 2.25
        {-10, 1, 4, -3},
        {11, 1, 4, 3},  // 2.75
        {7, 1, 3, 2},
        {0, 5, 7, 0},
        {1, 1, 3, 0},
        {-1, 1, 3, 0},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
        {INT_MIN, 2, 2, INT_MIN},
        {65536, 65536, 65536, 65536},
    };
    for (const MulDivCase& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

// -1 is an ordinary quotient too, as for -1 * 1 / 1, so a caller cannot recognise failure from the
// value alone.
TEST(MulDiv, FailsWithMinusOneForZeroDenominatorAndOverflow) {
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
    EXPECT_EQ(MulDiv(0, 0, 0), -1);
    EXPECT_EQ(MulDiv(INT_MAX, 2, 1), -1);
    EXPECT_EQ(MulDiv(INT_MIN, 2, 1), -1);
    // Negating INT_MIN gives 2147483648, one more than INT_MAX, so this overflows although every
    // factor looks harmless.
    EXPECT_EQ(MulDiv(INT_MIN, -1, 1), -1);
    EXPECT_EQ(MulDiv(INT_MIN, INT_MIN, 1), -1);
}

TEST(ScreenContext, ReportsNinetySixPixelsPerInch) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    // Zero comes back for this index and, below, for a null context, so the result must not be
    // used as a divisor unchecked.
    EXPECT_EQ(GetDeviceCaps(screen, 88), 0);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0);
    // A null window stands for the screen. This pointer to a plain int names no window and gets no
    // context.
    int window = 0;
    EXPECT_EQ(GetDC(&window), nullptr);
}

TEST(DibSection, RowsAreRoundedUpToFourBytesAndStartBlack) {
    // Widths 1..5 need 3, 6, 9, 12, 15 bytes: rows of 4, 8, 12, 12, 16.
    const size_t rowLengths[] = {4, 8, 12, 12, 16};
    for (LONG width = 1; width <= 5; ++width) {
        const BITMAPINFO info = Bitmap24Info(width, 3);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bits, nullptr);
        // The factor 3 is the height, not the bytes per pixel. Width 5 gives 16 * 3 = 48 bytes to
        // check, so the padding at the end of each row has to be zero as well.
        const size_t bytes = rowLengths[width - 1] * 3;
        const auto* pixels = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < bytes; ++i) {
            ASSERT_EQ(pixels[i], 0) << "width " << width << " byte " << i;
        }
        EXPECT_EQ(DeleteObject(bitmap), 1);
    }
}

TEST(DibSection, RefusesInvalidAndOversizedBitmaps) {
    struct Case {
        const char* what;
        BITMAPINFO info;
        UINT usage;
    };
    // Each variant starts from a valid 8 by 8 description and spoils one field, so a refusal can
    // be put down to that field.
    BITMAPINFO wrongDepth = Bitmap24Info(8, 8);
    wrongDepth.bmiHeader.biBitCount = 32;
    BITMAPINFO compressed = Bitmap24Info(8, 8);
    compressed.bmiHeader.biCompression = 1;
    BITMAPINFO planes = Bitmap24Info(8, 8);
    planes.bmiHeader.biPlanes = 2;
    // A 65536 by 65536 bitmap has rows of only 196608 bytes, but 2^32 pixels, so checking the row
    // length is not enough. INT32_MIN is a case of its own because its magnitude does not fit in
    // 32 bits.
    const Case cases[] = {
        {"zero width", Bitmap24Info(0, 8), DIB_RGB_COLORS},
        {"negative width", Bitmap24Info(-8, 8), DIB_RGB_COLORS},
        {"zero height", Bitmap24Info(8, 0), DIB_RGB_COLORS},
        {"most negative height", Bitmap24Info(8, INT32_MIN), DIB_RGB_COLORS},
        {"rows beyond 2 GiB", Bitmap24Info(INT32_MAX, 1), DIB_RGB_COLORS},
        {"width x height overflows", Bitmap24Info(65536, 65536), DIB_RGB_COLORS},
        {"largest both", Bitmap24Info(INT32_MAX, INT32_MAX), DIB_RGB_COLORS},
        {"32 bits per pixel", wrongDepth, DIB_RGB_COLORS},
        {"compressed", compressed, DIB_RGB_COLORS},
        {"two planes", planes, DIB_RGB_COLORS},
        {"palette indexes", Bitmap24Info(8, 8), 1},
    };
    for (const Case& c : cases) {
        // Starting from a non-null pointer shows that the failing call itself clears it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &c.info, c.usage, &bits, nullptr, 0), nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(DibSection, TopDownBitmapIsAccepted) {
    // A negative height means that the top row comes first in memory; it is a valid size, unlike a
    // negative width.
    const BITMAPINFO info = Bitmap24Info(4, -4);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(bits, nullptr);
    EXPECT_EQ(DeleteObject(bitmap), 1);
}

TEST(MemoryContext, ModesAndColourReturnThePreviousValue) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    // A refused mode is answered with 0 instead of the previous mode.
    EXPECT_EQ(SetMapMode(dc, 7), 0);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 2);  // contexts start opaque
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), TRANSPARENT);
    EXPECT_EQ(SetBkMode(dc, 9), 0);
    EXPECT_EQ(SetTextColor(dc, 0xFFFFFF), 0u);
    EXPECT_EQ(SetTextColor(dc, 0x123456), 0xFFFFFFu);
    // Zero is black and thus a possible previous colour, so failure is reported as 0xFFFFFFFF,
    // which lies outside the 24-bit colours.
    EXPECT_EQ(SetTextColor(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(DeleteDC(dc), 1);
    EXPECT_EQ(DeleteDC(nullptr), 0);
}

TEST(MemoryContext, SaveAndRestoreBringBackStateAndSelection) {
    HDC dc = CreateCompatibleDC(nullptr);
    const BITMAPINFO info = Bitmap24Info(4, 4);
    void* bits = nullptr;
    HBITMAP first = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP second = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A new memory context already holds an object of this kind. It is kept so that it can be
    // selected back at the end, which frees the first bitmap.
    HGDIOBJ stock = SelectObject(dc, first);
    ASSERT_NE(stock, nullptr);
    SetTextColor(dc, 0x0000FF);

    // Level 1 keeps red text and the first bitmap; level 2, saved below, keeps green text and the
    // second bitmap.
    EXPECT_EQ(SaveDC(dc), 1);
    SetTextColor(dc, 0x00FF00);
    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, 0xFF0000);

    // A positive argument names a level and a negative one counts back from the newest. With two
    // levels saved, 3, 0 and -3 all miss, and a miss must leave the saved levels in place for the
    // calls that follow.
    EXPECT_EQ(RestoreDC(dc, 3), 0);
    EXPECT_EQ(RestoreDC(dc, 0), 0);
    EXPECT_EQ(RestoreDC(dc, -3), 0);
    EXPECT_EQ(RestoreDC(dc, -1), 1);
    // SetTextColor serves as the getter here, since it returns the colour just restored. The black
    // it sets is replaced by the next restore.
    EXPECT_EQ(SetTextColor(dc, 0), 0x00FF00u);
    EXPECT_EQ(RestoreDC(dc, 1), 1);
    EXPECT_EQ(SetTextColor(dc, 0), 0x0000FFu);
    EXPECT_EQ(RestoreDC(dc, -1), 0);  // nothing saved any more

    // After restoring, the first bitmap is selected again, the second free.
    EXPECT_EQ(DeleteObject(first), 0);
    EXPECT_EQ(DeleteObject(second), 1);
    EXPECT_EQ(SelectObject(dc, stock), first);
    EXPECT_EQ(DeleteObject(first), 1);
    EXPECT_EQ(DeleteDC(dc), 1);
}

TEST(MemoryContext, SelectedOrSavedObjectsCannotBeDeleted) {
    HDC dc = CreateCompatibleDC(nullptr);
    const BITMAPINFO info = Bitmap24Info(4, 4);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ stock = SelectObject(dc, bitmap);
    EXPECT_EQ(DeleteObject(bitmap), 0);
    SaveDC(dc);
    SelectObject(dc, stock);
    EXPECT_EQ(DeleteObject(bitmap), 0);  // still referred to by the saved state

    // A bitmap belongs to one context at a time.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_EQ(DeleteDC(other), 1);

    // Deleting the context lets go of everything it held.
    EXPECT_EQ(DeleteDC(dc), 1);
    EXPECT_EQ(DeleteObject(bitmap), 1);
    EXPECT_EQ(DeleteObject(nullptr), 0);
}

TEST(ScreenContext, TakesNoBitmapButSavesAndRestores) {
    HDC screen = GetDC(nullptr);
    const BITMAPINFO info = Bitmap24Info(4, 4);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
    const int level = SaveDC(screen);
    EXPECT_GT(level, 0);
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_NE(memory, nullptr);
    EXPECT_EQ(RestoreDC(screen, level), 1);
    EXPECT_EQ(DeleteDC(screen), 0);  // the screen's context is released, not deleted
    // The two kinds of context are not interchangeable: one is released, the other deleted. A
    // refused call leaves the context usable, as the two successful calls below show.
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // The memory context was created from the screen's context but stays valid after that one is
    // released.
    EXPECT_EQ(DeleteDC(memory), 1);
    EXPECT_EQ(DeleteObject(bitmap), 1);
    EXPECT_EQ(GdiFlush(), 1);
}

}  // namespace
