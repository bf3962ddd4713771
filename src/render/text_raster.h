#pragma once
// Text rasterisation: the memory device context and bitmap, the placement
// of the text block, the line layout and the canvas rebuild.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw_text_layout.h"
#include "platform/gdi.h"

struct RenderState;

// Line feeds at which a text counts as having no lines at all.
constexpr int kMaxLineFeeds = 50;

// A text laid out once per redraw, in the font selected into the context:
// the layout of each of its lines between line feeds (empty ones left out,
// as they take no space), from which the block is both placed and drawn.
// Holds views into its own copy of 8-bit text, so it is neither copied nor
// moved.
class CueLayout {
  public:
    // Lines wrap to `width` pixels.
    CueLayout(HDC dc, const void* text, bool isWide, int64_t width);
    CueLayout(const CueLayout&) = delete;
    CueLayout& operator=(const CueLayout&) = delete;

    std::vector<DrawTextLayout> lines;
    // The lines DrawText measures for the whole text: those laid out, and
    // one for each line feed at the start or after another.
    int64_t measuredLines = 0;
    int64_t lineHeight = 0;
    bool hasFont = false;
    bool tooManyLineFeeds = false;  // the text draws nothing

  private:
    std::u16string converted_;  // 8-bit text in UTF-16
};

// Creates the memory device context and the bitmap when either is missing.
// False when either cannot be made.
bool EnsureSurface(RenderState* renderState);

// Draws `text` (8-bit when isWide is false, UTF-16 otherwise, zero-terminated)
// into the bitmap and rebuilds the canvas; clears styleDirty.
void RedrawText(RenderState* renderState, const void* text, bool isWide);

// Draws the lines of `layout` in `rect` and converts the bitmap into the
// canvas.
void DrawLines(RenderState* renderState, const RECT& rect, const CueLayout& layout);
