/*
 * Lays out a text whose runs have their own fonts, then measures or paints it from the stored
 * result. LayOutStyledText splits the text into paragraphs, wraps them if asked, and shapes each
 * line into pieces, one for each run that touches the line; measuring and painting only read those
 * pieces. A layout borrows rather than owns: its pieces hold raw pointers to fonts and to the
 * caller's runs, so both must still exist when it is painted. Run offsets count from the start of
 * the whole text, and ForEachRunPart turns them into offsets within a paragraph or line.
 */
#include "platform/styled_draw_text.h"

#include <algorithm>
#include <climits>

#include "platform/draw_text_layout.h"
#include "platform/gdi_device_context.h"
#include "platform/gdi_object.h"
#include "platform/glyph_painter.h"
#include "platform/text_layout.h"

namespace {

// Falls back to the context's font when the run's handle is null, is no font object or has no
// GdiFont behind it, so the result is null only if contextFont is.
GdiFont* RunFont(const StyledRun& run, GdiFont* contextFont) {
    if (run.font && run.font->kind == GdiObjectKind::Font && run.font->font) {
        return run.font->font.get();
    }
    return contextFont;
}

// The parts of the runs that fall inside [begin, end) of the text, as
// offsets from begin.
template <typename Visit>
void ForEachRunPart(const std::vector<StyledRun>& runs, size_t begin, size_t end, Visit visit) {
    for (const StyledRun& run : runs) {
        // A run [3, 9) against a line [5, 12) gives first 5 and last 9, so visit receives offset 0
        // and count 4.
        const size_t first = std::max<size_t>(run.begin, begin);
        const size_t last = std::min<size_t>(run.end, end);
        if (first < last) visit(run, first - begin, last - first);
    }
}

std::vector<FT_Pos> StyledPrefix(std::u16string_view paragraph, size_t offset,
                                 const std::vector<StyledRun>& runs, GdiFont* contextFont,
                                 ParagraphDirection direction) {
    // One entry more than there are code units: entry i ends up as the width of the first i units,
    // and entry 0 stays 0.
    std::vector<FT_Pos> advances(paragraph.size() + 1, 0);
    ForEachRunPart(runs, offset, offset + paragraph.size(),
                   [&](const StyledRun& run, size_t at, size_t count) {
                       // Each part is shaped alone in its own font, as MakeStyledLine does later,
                       // so wrapping measures with the fonts that will be drawn.
                       AddAdvances(ShapeText(*RunFont(run, contextFont),
                                             paragraph.substr(at, count), direction),
                                   at, advances);
                   });
    // Summing has to wait until every run has added its advances, since it turns single advances
    // into running totals in place.
    SumAdvances(advances);
    return advances;
}

int MaxAscent(const StyledLine& line, const GdiFont& contextFont) {
    // A blank line has no pieces to ask, so the context's font supplies its ascent.
    if (line.pieces.empty()) return contextFont.Metrics().ascent;
    int ascent = 0;
    for (const StyledPiece& piece : line.pieces) {
        ascent = std::max(ascent, piece.font->Metrics().ascent);
    }
    return ascent;
}

// A line of the runs' parts between [offset, offset + text.size()), in
// visual order: right to left paragraphs put their first run rightmost.
StyledLine MakeStyledLine(std::u16string_view text, size_t offset,
                          const std::vector<StyledRun>& runs, GdiFont* contextFont,
                          ParagraphDirection direction) {
    StyledLine line;
    ForEachRunPart(runs, offset, offset + text.size(),
                   [&](const StyledRun& run, size_t at, size_t count) {
                       StyledPiece piece;
                       piece.font = RunFont(run, contextFont);
                       // Points into the caller's vector: adding to or reallocating that vector
                       // would leave the piece with a dangling pointer.
                       piece.run = &run;
                       piece.shaped = ShapeText(*piece.font, text.substr(at, count), direction);
                       piece.slant = piece.font->Primary().Slant();
                       line.pieces.push_back(std::move(piece));
                   });
    if (direction == ParagraphDirection::RightToLeft) {
        std::reverse(line.pieces.begin(), line.pieces.end());
    }
    // Runs after the reversal, because the pen moves from left to right. ShapeText places each
    // piece from 0, so the pen is added to its glyphs: pieces 640 and 320 wide span [0, 640) and
    // [640, 960), and the line is 15 pixels wide.
    FT_Pos pen = 0;
    for (StyledPiece& piece : line.pieces) {
        piece.left = pen;
        for (PlacedGlyph& glyph : piece.shaped.glyphs) glyph.x += pen;
        pen += piece.shaped.width;
        piece.right = pen;
    }
    // Rounded once from the sum, so the rounding errors of single pieces do not add up.
    line.width = WholePixels(pen);
    line.ascent = MaxAscent(line, *contextFont);
    return line;
}

// A bar across the piece: an underline a little below the baseline, or a
// strike-out through the middle of the lower-case letters.
void PaintDecorations(const StyledPiece& piece, int64_t lineLeft, int64_t baseline, COLORREF colour,
                      const DibSection& target) {
    const FontMetrics& metrics = piece.font->Metrics();
    // An eighteenth of the font's height but at least one pixel: a height of 36 gives 2, a height
    // of 12 gives 1.
    const int64_t thickness = std::max(1, metrics.height / 18);
    // The left edge rounds down and the right edge up to whole pixels, so adjoining pieces leave
    // no gap between their bars. A piece from 100 to 130 in 26.6 units covers pixels 1 to 3.
    const int64_t left = lineLeft + (piece.left >> 6);
    const int64_t right = lineLeft + ((piece.right + 63) >> 6);
    if (piece.run->underline) {
        // At least one pixel below the baseline, even for a font with a tiny descent.
        const int64_t top = baseline + std::max(1, metrics.descent / 3);
        PaintBar(left, right, top, top + thickness, colour, target);
    }
    if (piece.run->strikeOut) {
        // With an ascent of 30 and a thickness of 2 the bar starts 9 + 1 = 10 pixels above the
        // baseline; subtracting half the thickness centres it.
        const int64_t top = baseline - metrics.ascent * 3 / 10 - thickness / 2;
        PaintBar(left, right, top, top + thickness, colour, target);
    }
}

}  // namespace

int StyledTextLayout::Height() const {
    // The product is taken in 64 bits and capped before it is narrowed to int.
    return static_cast<int>(
        std::min<int64_t>(lineHeight * static_cast<int64_t>(lines.size()), INT32_MAX));
}

int64_t StyledTextLayout::LineLeft(const RECT& rect, int width, LineAlignment alignment) {
    // Widened first, because the difference of two extreme 32-bit edges would overflow.
    const int64_t rectWidth = static_cast<int64_t>(rect.right) - rect.left;
    switch (alignment) {
        case LineAlignment::Left:
            return rect.left;
        case LineAlignment::Right:
            return rect.right - int64_t{width};
        case LineAlignment::Centre:
            break;
    }
    // A line wider than the rect overhangs both sides: in a rect from 10 to 110, a width of 40
    // starts at 40 and a width of 120 starts at 0.
    return rect.left + (rectWidth - width) / 2;
}

StyledTextLayout LayOutStyledText(HDC dc, std::u16string_view text,
                                  const std::vector<StyledRun>& runs, int64_t width, UINT format) {
    StyledTextLayout layout;
    layout.font = dc ? ContextFont(dc) : nullptr;
    // Without a font the layout stays empty; measuring and painting test this same pointer.
    if (!layout.font) return layout;
    const FontMetrics& metrics = layout.font->Metrics();
    // The context's font sets one line height for the whole text, even where a run uses a taller
    // font.
    layout.lineHeight =
        metrics.height + ((format & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);
    // A negative width counts as 0, which puts every break segment on a line of its own when
    // wrapping.
    const int maxWidth = static_cast<int>(std::clamp<int64_t>(width, 0, INT32_MAX));
    for (std::u16string_view paragraph : SplitAtLineEnds(text)) {
        // The paragraph is a view into text, so the pointer difference is its offset there, the
        // unit in which runs are given.
        const size_t offset = static_cast<size_t>(paragraph.data() - text.data());
        const ParagraphDirection direction = DirectionOf(paragraph);
        std::vector<std::u16string_view> pieces{paragraph};
        if (format & DT_WORDBREAK) {
            // Passed as a callback so that the paragraph is shaped for measuring only if
            // WrapToWidth asks for it.
            pieces = WrapToWidth(paragraph, maxWidth, [&] {
                return StyledPrefix(paragraph, offset, runs, layout.font, direction);
            });
        }
        for (std::u16string_view piece : pieces) {
            const size_t pieceOffset = static_cast<size_t>(piece.data() - text.data());
            // Each line is shaped again from its own characters, but in the paragraph's direction,
            // so a wrapped line cannot switch sides.
            layout.lines.push_back(
                MakeStyledLine(piece, pieceOffset, runs, layout.font, direction));
        }
    }
    return layout;
}

bool MeasureStyledText(const StyledTextLayout& layout, RECT* rect) {
    if (!layout.font) return false;
    int widest = 0;
    for (const StyledLine& line : layout.lines) widest = std::max(widest, line.width);
    // Added in 64 bits and clamped, so a rect near the limits of LONG cannot wrap around. Its left
    // and top are left alone.
    rect->right =
        static_cast<LONG>(std::clamp<int64_t>(int64_t{rect->left} + widest, INT32_MIN, INT32_MAX));
    rect->bottom = static_cast<LONG>(
        std::clamp<int64_t>(int64_t{rect->top} + layout.Height(), INT32_MIN, INT32_MAX));
    return true;
}

void PaintStyledText(HDC dc, const StyledTextLayout& layout, const RECT& rect,
                     LineAlignment alignment) {
    if (!dc || !layout.font) return;
    const DibSection* target = dc->state.bitmap->bitmap.get();
    // A selected bitmap without a DibSection has no pixels to draw into.
    if (!target) return;
    const COLORREF colour = dc->state.textColour;
    int64_t top = rect.top;
    for (const StyledLine& line : layout.lines) {
        // Ink may reach a line above or below its own; further out it cannot show.
        const bool visible =
            top - layout.lineHeight < target->height && top + 2 * layout.lineHeight > 0;
        if (visible) {
            // Lines are aligned one by one, each by its own width.
            const int64_t x = StyledTextLayout::LineLeft(rect, line.width, alignment);
            // Pieces in different fonts share this baseline, set by the line's largest ascent.
            const int64_t baseline = top + line.ascent;
            for (const StyledPiece& piece : line.pieces) {
                PaintText(piece.shaped, x, baseline, colour, piece.font->Glyphs(), *target);
                PaintDecorations(piece, x, baseline, colour, *target);
            }
        }
        // Skipped lines move the position too, or the lines after them would be drawn too high.
        top += layout.lineHeight;
    }
}
