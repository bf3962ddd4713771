#pragma once
// Rasterising shaped text into a 24-bit bitmap.

#include <cstdint>

#include "platform/dib_section.h"
#include "platform/gdi.h"
#include "platform/glyph_cache.h"
#include "platform/text_shaper.h"

// Draws the text anti-aliased in colour with its left edge at column x and
// its baseline on row baseline (counted from the top), blending each
// pixel's coverage onto what the bitmap holds; nothing lands outside it.
void PaintText(const ShapedText& text, int64_t x, int64_t baseline, COLORREF colour,
               GlyphCache& glyphs, const DibSection& target);

// Fills columns [left, right) of rows [top, bottom) (counted from the top)
// with the colour, clipped to the bitmap.
void PaintBar(int64_t left, int64_t right, int64_t top, int64_t bottom, COLORREF colour,
              const DibSection& target);
