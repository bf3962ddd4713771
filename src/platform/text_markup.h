#pragma once
// The style that markup in a subtitle text gives stretches of it, over the
// base style the options set: the stretches of the drawn text whose style
// differs from it, and the place on the frame the text asks for.

#include <cstdint>
#include <vector>

#include "platform/gdi.h"

constexpr uint8_t kSpanItalic = 1;
constexpr uint8_t kSpanBold = 2;
constexpr uint8_t kSpanUnderline = 4;
constexpr uint8_t kSpanStrikeOut = 8;
constexpr uint8_t kSpanColour = 16;  // `colour` replaces the text colour

struct TextSpan {
    uint32_t begin = 0;  // code units of the drawn text, end excluded
    uint32_t end = 0;
    uint8_t flags = 0;
    COLORREF colour = 0;  // 0x00BBGGRR, read with kSpanColour
};

struct TextMarkup {
    std::vector<TextSpan> spans;  // in text order, not overlapping, none empty
    // 1 to 9 as on a numeric keypad (1 bottom left, 5 middle, 9 top right);
    // 0 when the text asks for none and is placed as plain text is.
    int alignment = 0;

    bool Empty() const { return spans.empty() && alignment == 0; }
};
