#pragma once
// A cue laid out once per redraw: each of its lines between line feeds
// (empty ones left out, as they take no space), laid out in the font
// selected into the context or, when its markup styles it, in runs of the
// fonts of its styles. The block is placed and drawn from this one layout.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw_text_layout.h"
#include "platform/gdi.h"
#include "platform/styled_draw_text.h"
#include "platform/text_markup.h"

// Line feeds at which a text counts as having no lines at all.
constexpr int kMaxLineFeeds = 50;

// One line of the cue, with the lines it wraps into.
struct CueLine {
    DrawTextLayout plain;  // a cue without markup
    StyledTextLayout styled;
    // The styled layout's runs; a run's style is its span's index + 1, or 0
    // for the base style.
    std::vector<StyledRun> runs;
    bool isStyled = false;

    size_t WrappedCount() const;
    int WrappedWidth(size_t index) const;
    // Sets rect's right and bottom as DrawText's measuring does; false
    // without a font.
    bool Measure(RECT* rect) const;
    void Paint(HDC dc, const RECT& rect, LineAlignment alignment) const;
};

// The font for text with the italic and bold of `flags` (kSpanItalic,
// kSpanBold); null for the selected font.
using StyleFontFor = std::function<HFONT(uint8_t flags)>;

class CueLayout {
  public:
    // Lines wrap to `width` pixels. `markup` (may be null) styles the UTF-16
    // text; 8-bit text is drawn as it is.
    CueLayout(HDC dc, const void* text, bool isWide, int64_t width, const TextMarkup* markup,
              const StyleFontFor& fontFor);
    CueLayout(const CueLayout&) = delete;
    CueLayout& operator=(const CueLayout&) = delete;

    std::vector<CueLine> lines;
    // The lines DrawText measures for the whole text: those laid out, and
    // one for each line feed at the start or after another.
    int64_t measuredLines = 0;
    int64_t lineHeight = 0;
    bool hasFont = false;
    bool tooManyLineFeeds = false;       // the text draws nothing
    const TextMarkup* markup = nullptr;  // null when the cue has none

  private:
    std::u16string converted_;  // 8-bit text in UTF-16
};
