#include "render/text_raster.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "render/cue_places.h"
#include "render/line_boxes.h"
#include "render/overlay_font.h"
#include "render/render_state.h"
#include "render/text_canvas.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr LONG kTextMargin = 10;
constexpr int64_t kScanMargin = 50;
// Layout coordinates are kept within this distance of the surface origin:
// far beyond any surface, and small enough that adding a line height or a
// spacing cannot overflow.
constexpr int64_t kCoordinateLimit = int64_t{1} << 29;

LONG ClampCoordinate(int64_t value) {
    return static_cast<LONG>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

LONG ClampCoordinate(double value) {
    return static_cast<LONG>(std::clamp(value, static_cast<double>(-kCoordinateLimit),
                                        static_cast<double>(kCoordinateLimit)));
}

// The height DrawText measures for the whole text in a rectangle of the
// surface's height, which it leaves unchanged when it has no font.
int64_t MeasuredHeight(const CueLayout& layout, const RenderState& state) {
    if (!layout.hasFont) return state.surfaceHeight;
    return std::min<int64_t>(layout.lineHeight * layout.measuredLines, INT32_MAX);
}

// The height of the text block: its measured height, with room for the
// spacing and outline of every line.
LONG BlockHeight(const CueLayout& layout, const RenderState& state) {
    const int64_t lineHeight = layout.hasFont ? layout.lineHeight : state.surfaceHeight;
    const int64_t textHeight = MeasuredHeight(layout, state);
    const double ratio = lineHeight > 0 ? static_cast<double>(textHeight) / lineHeight : 1.0;
    const double perLine = static_cast<double>(state.lineSpacing) + 2.0 * state.outlineWidth;
    return ClampCoordinate(textHeight + 10.0 + std::max(1.0, ratio) * perLine);
}

// The row the block ends at: textBottom, moved so that the block stays
// inside the surface. Its last line's outline ends two rows above that row,
// and its top is blockHeight above it; a block taller than the surface
// keeps its top. Sets blockShifted when a drawn block had to move.
int64_t BlockBottom(const CueLayout& layout, LONG blockHeight, RenderState* state) {
    const int64_t wanted = state->textBottom;
    const int64_t bottom = std::max<int64_t>(
        std::min<int64_t>(wanted, int64_t{state->surfaceHeight} + 1), blockHeight);
    state->blockShifted = bottom != wanted && !layout.lines.empty();
    return bottom;
}

// The text rectangle of a block that ends at textBottom, as plain text is
// placed.
RECT BottomRect(const CueLayout& layout, LONG inset, RenderState* state) {
    const LONG blockHeight = BlockHeight(layout, *state);
    const int64_t bottom = BlockBottom(layout, blockHeight, state);
    return RECT{inset, ClampCoordinate(bottom - blockHeight), state->surfaceWidth - inset,
                ClampCoordinate(bottom)};
}

// The rows the lines take when drawn: each line's wrapped rows and the gaps
// between lines.
int64_t DrawnHeight(const CueLayout& layout, const RenderState& state) {
    const int64_t gap = int64_t{state.lineSpacing} + 2 * int64_t{state.outlineWidth};
    int64_t height = 0;
    for (const CueLine& line : layout.lines) {
        height += layout.lineHeight * static_cast<int64_t>(line.WrappedCount()) + gap;
    }
    return layout.lines.empty() ? 0 : height - gap;
}

// The text rectangle of a block the markup puts in the middle of the frame
// or at its top, as far from the top as textBottom is from the bottom. The
// first line is drawn on the bitmap row that is its frame row; the block,
// outline included, is kept inside the surface.
RECT RaisedRect(const CueLayout& layout, LONG inset, RenderState* state) {
    const int64_t u = std::max(state->outlineWidth, 0);
    const int64_t height = state->surfaceHeight;
    const int64_t drawn = DrawnHeight(layout, *state);
    const int64_t wanted = layout.markup->alignment >= 7
                               ? std::max<int64_t>(0, height - state->textBottom) + u
                               : (height - drawn) / 2;
    const int64_t top = std::max(u, std::min(wanted, height - 1 - u - drawn));
    state->blockShifted = top != wanted && !layout.lines.empty();
    return RECT{inset, ClampCoordinate(top), state->surfaceWidth - inset,
                ClampCoordinate(top + drawn + u + 2)};
}

// The distance of the text rectangle's sides from the surface's: the fixed
// margin and the wrap margin, which never makes the rectangle narrower than
// nothing.
LONG SideInset(const RenderState& state) {
    const int64_t room = std::max<int64_t>(0, int64_t{state.surfaceWidth} / 2 - kTextMargin);
    return kTextMargin + static_cast<LONG>(std::min<int64_t>(state.wrapMargin, room));
}

// Empties the canvas rows that the last rebuild painted; the others are
// already empty.
void ClearCanvas(RenderState* state) {
    if (!state->canvas || state->paintedFirstRow > state->paintedLastRow) return;
    const size_t rowBytes = static_cast<size_t>(state->canvasWidth) * kCanvasPixelBytes;
    const size_t rows = static_cast<size_t>(state->paintedLastRow - state->paintedFirstRow) + 1;
    std::memset(state->canvas + rowBytes * state->paintedFirstRow, 0, rowBytes * rows);
    state->paintedFirstRow = 0;
    state->paintedLastRow = -1;
}

void ClearBitmap(RenderState* state) {
    const int64_t bytes = BitmapRowLength(state->canvasWidth) * state->canvasHeight;
    std::memset(state->bitmapBits, 0, static_cast<size_t>(bytes));
}

LineAlignment HorizontalAlignment(int alignment) {
    if (alignment == 1 || alignment == 4 || alignment == 7) return LineAlignment::Left;
    if (alignment == 3 || alignment == 6 || alignment == 9) return LineAlignment::Right;
    return LineAlignment::Centre;
}

// The bitmap columns of each styled piece that has a colour of its own,
// on the rows of its line.
void AddColourBoxes(const CueLayout& layout, const CueLine& line, const RECT& rect,
                    LineAlignment alignment, std::vector<ColourBox>* boxes) {
    if (!layout.markup || !line.isStyled) return;
    int64_t top = rect.top;
    for (const StyledLine& wrapped : line.styled.lines) {
        const int64_t left = StyledTextLayout::LineLeft(rect, wrapped.width, alignment);
        for (const StyledPiece& piece : wrapped.pieces) {
            if (piece.run->style == 0) continue;
            const TextSpan& span = layout.markup->spans[static_cast<size_t>(piece.run->style - 1)];
            if (!(span.flags & kSpanColour)) continue;
            const COLORREF colour = span.colour;
            boxes->push_back(ColourBox{
                ScanWindow{static_cast<int32_t>(ClampCoordinate(left + (piece.left >> 6))),
                           static_cast<int32_t>(ClampCoordinate(left + ((piece.right + 63) >> 6))),
                           static_cast<int32_t>(ClampCoordinate(top)),
                           static_cast<int32_t>(ClampCoordinate(top + line.styled.lineHeight))},
                ColourOfColourRef(colour), piece.slant,
                static_cast<int32_t>(ClampCoordinate(top + wrapped.ascent))});
        }
        top += line.styled.lineHeight;
    }
}

void AddDrawnLines(const CueLine& line, const RECT& rect, LineAlignment alignment,
                   int64_t lineHeight, std::vector<DrawnLine>* drawn) {
    for (size_t i = 0; i < line.WrappedCount(); ++i) {
        const int width = line.WrappedWidth(i);
        if (width <= 0) continue;
        drawn->push_back(DrawnLine{StyledTextLayout::LineLeft(rect, width, alignment),
                                   rect.top + lineHeight * static_cast<int64_t>(i), width});
    }
}

LineAlignment AlignmentOf(const CueLayout& layout) {
    return HorizontalAlignment(layout.markup ? layout.markup->alignment : 0);
}

// The rectangle of each line, one below the other from rect's top, as the
// lines are drawn.
std::vector<RECT> LineRects(const RenderState& state, const RECT& rect, const CueLayout& layout) {
    const int64_t gap = int64_t{state.lineSpacing} + 2 * int64_t{state.outlineWidth};
    std::vector<RECT> rects;
    RECT line = rect;
    for (const CueLine& cueLine : layout.lines) {
        line.bottom = rect.bottom;
        cueLine.Measure(&line);
        line.left = rect.left;
        line.right = rect.right;
        rects.push_back(line);
        line.top = ClampCoordinate(int64_t{line.bottom} + gap);
    }
    return rects;
}

// The bottom of the last line drawn, or rect's bottom when there is none.
LONG LastBottom(const RECT& rect, const std::vector<RECT>& lineRects) {
    return lineRects.empty() ? rect.bottom : lineRects.back().bottom;
}

// Draws the lines one below the other, aligned as the markup asks (centred
// without markup); returns the bottom of the last line drawn, or rect's
// bottom when none was.
LONG LayOutLines(RenderState* state, const RECT& rect, const CueLayout& layout,
                 std::vector<ColourBox>* colourBoxes, std::vector<DrawnLine>* drawnLines) {
    const LineAlignment alignment = AlignmentOf(layout);
    const std::vector<RECT> rects = LineRects(*state, rect, layout);
    for (size_t i = 0; i < rects.size(); ++i) {
        const CueLine& cueLine = layout.lines[i];
        cueLine.Paint(state->memoryDC, rects[i], alignment);
        AddColourBoxes(layout, cueLine, rects[i], alignment, colourBoxes);
        AddDrawnLines(cueLine, rects[i], alignment, layout.lineHeight, drawnLines);
    }
    return LastBottom(rect, rects);
}

// Selects an object into a context for a scope and then puts the one it
// replaced back, also when the drawing in between throws: a font or bitmap
// left selected could not be deleted.
class ScopedSelection {
  public:
    ScopedSelection(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelection() {
        if (previous_) SelectObject(dc_, previous_);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The screen's device context for a scope, released also when a call in
// between throws.
struct ScreenContext {
    ScreenContext() : dc(GetDC(nullptr)) {}
    ~ScreenContext() { ReleaseDC(nullptr, dc); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    HDC dc;
};

// The rows around rect, and the columns around the fixed margins or rect
// when it is wider: a word wider than a rectangle narrowed by the wrap
// margin still overflows it, and is kept.
ScanWindow ScanWindowAround(const RECT& rect, const RenderState& state) {
    const int64_t lastColumn = state.canvasWidth - 1;
    const int64_t lastRow = state.canvasHeight - 1;
    const int64_t left = std::min<int64_t>(rect.left, kTextMargin);
    const int64_t right = std::max<int64_t>(rect.right, int64_t{state.surfaceWidth} - kTextMargin);
    return ScanWindow{
        static_cast<int32_t>(std::clamp(left - kScanMargin, int64_t{0}, lastColumn + 1)),
        static_cast<int32_t>(std::clamp(right + kScanMargin, int64_t{-1}, lastColumn)),
        static_cast<int32_t>(std::clamp(rect.top - kScanMargin, int64_t{0}, lastRow + 1)),
        static_cast<int32_t>(std::clamp(rect.bottom + kScanMargin, int64_t{-1}, lastRow))};
}

// Draws the lines of `layout` in `rect` into the cleared bitmap, adds the
// boxes behind them and converts the bitmap into the canvas.
void DrawCueLines(RenderState* renderState, const RECT& rect, const CueLayout& layout) {
    ClearBitmap(renderState);
    if (layout.tooManyLineFeeds) return;

    std::vector<ColourBox> colourBoxes;
    std::vector<DrawnLine> drawnLines;
    const LONG lastBottom = LayOutLines(renderState, rect, layout, &colourBoxes, &drawnLines);
    // A bitmap row y reaches frame row y + rect.bottom - lastBottom - u - 2.
    MakeLineBoxes(renderState, drawnLines, layout.lineHeight,
                  int64_t{rect.bottom} - lastBottom - renderState->outlineWidth - 2);
    const int64_t canvasRowOfTop = int64_t{renderState->canvasHeight} + lastBottom +
                                   renderState->outlineWidth - rect.bottom + 1;
    PaintCanvas(renderState, static_cast<const uint8_t*>(renderState->bitmapBits),
                ScanWindowAround(rect, *renderState), canvasRowOfTop, colourBoxes);
}

// Runs `draw(dc, inset)` with the bitmap and the font selected and the
// canvas cleared, inset being the distance of the text rectangle's sides
// from the surface's; then clears styleDirty.
template <typename Draw>
void Redraw(RenderState* renderState, Draw draw) {
    HDC dc = renderState->memoryDC;
    {
        const ScopedSelection bitmap(dc, renderState->bitmap);
        ClearCanvas(renderState);
        const ScopedSelection font(dc, renderState->font);
        draw(dc, SideInset(*renderState));
        renderState->styleDirty = false;
    }
    GdiFlush();
    TrimFontCache(renderState->font);
    for (HFONT styleFont : renderState->styleFonts) TrimFontCache(styleFont);
}

// The layout of a text in the selected font, wrapping between the insets.
std::unique_ptr<CueLayout> LayOut(RenderState* renderState, HDC dc, LONG inset, const void* text,
                                  bool isWide, const TextMarkup* markup) {
    return std::make_unique<CueLayout>(
        dc, text, isWide, int64_t{renderState->surfaceWidth} - 2 * inset, markup,
        [renderState](uint8_t flags) {
            return StyleFont(renderState, flags & kSpanItalic, flags & kSpanBold);
        });
}

// The text rectangle at the place the layout's markup asks for, bottom
// when it asks for none.
RECT AnchoredRect(const CueLayout& layout, LONG inset, RenderState* state) {
    const bool raised = layout.markup && layout.markup->alignment >= 4;
    return raised ? RaisedRect(layout, inset, state) : BottomRect(layout, inset, state);
}

CueStacking StackingOf(const CueLayout& layout) {
    return layout.markup && layout.markup->alignment >= 7 ? CueStacking::kDownwards
                                                          : CueStacking::kUpwards;
}

// The frame area the cue drawn in `rect` takes: its lines' rows and
// columns, their outline around them and the line spacing above them, so
// that cues stacked on one another are as far apart as the lines of one.
CueBox BoxOf(const CueLayout& layout, const RECT& rect, const RenderState& state) {
    const std::vector<RECT> rects = LineRects(state, rect, layout);
    const int64_t u = std::max(state.outlineWidth, 0);
    const int64_t lastBottom = LastBottom(rect, rects);
    const int64_t offset = int64_t{rect.bottom} - lastBottom - state.outlineWidth - 2;
    std::vector<DrawnLine> drawn;
    for (size_t i = 0; i < rects.size(); ++i) {
        AddDrawnLines(layout.lines[i], rects[i], AlignmentOf(layout), layout.lineHeight, &drawn);
    }
    CueBox box;
    box.top = (rects.empty() ? lastBottom : rects.front().top) + offset - u - state.lineSpacing;
    box.bottom = lastBottom + offset + u;
    if (drawn.empty()) return box;  // no columns: it meets no other cue
    box.left = INT64_MAX;
    box.right = INT64_MIN;
    for (const DrawnLine& line : drawn) {
        box.left = std::min(box.left, line.left - u);
        box.right = std::max(box.right, line.left + line.width + u);
    }
    return box;
}

RECT MovedDown(RECT rect, int64_t rows) {
    rect.top = ClampCoordinate(int64_t{rect.top} + rows);
    rect.bottom = ClampCoordinate(int64_t{rect.bottom} + rows);
    return rect;
}

// A cue of a redraw: its layout, the rectangle its anchor gives it and
// whether it is drawn.
struct AnchoredCue {
    std::unique_ptr<CueLayout> layout;
    RECT rect;
    bool shown;
};

}  // namespace

bool EnsureSurface(RenderState* renderState) {
    if (!renderState->memoryDC) {
        const ScreenContext screen;
        int saved = SaveDC(screen.dc);
        renderState->memoryDC = CreateCompatibleDC(screen.dc);
        RestoreDC(screen.dc, saved);
        if (!renderState->memoryDC) return false;
    }
    SetMapMode(renderState->memoryDC, MM_TEXT);
    SetBkMode(renderState->memoryDC, TRANSPARENT);
    SetTextColor(renderState->memoryDC, kWhite);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = renderState->surfaceWidth;
    info.bmiHeader.biHeight = renderState->surfaceHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage =
        static_cast<DWORD>(BitmapRowLength(renderState->surfaceWidth) * renderState->surfaceHeight);
    void* bits = nullptr;
    HBITMAP bitmap =
        CreateDIBSection(renderState->memoryDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (renderState->bitmap) {
        DeleteObject(renderState->bitmap);
        renderState->bitmap = nullptr;
        renderState->bitmapBits = nullptr;
    }
    if (!bitmap) return false;
    renderState->bitmap = bitmap;
    renderState->bitmapBits = bits;
    return true;
}

void RedrawText(RenderState* renderState, const void* text, bool isWide) {
    Redraw(renderState, [&](HDC dc, LONG inset) {
        const std::unique_ptr<CueLayout> layout =
            LayOut(renderState, dc, inset, text, isWide, renderState->markup);
        DrawLines(renderState, AnchoredRect(*layout, inset, renderState), *layout);
    });
}

void RedrawCues(RenderState* renderState, const std::vector<CueToDraw>& cues) {
    Redraw(renderState, [&](HDC dc, LONG inset) {
        renderState->lineBoxes.clear();
        std::vector<AnchoredCue> anchored;
        std::vector<CueToPlace> toPlace;
        bool shifted = false;
        for (const CueToDraw& cue : cues) {
            std::unique_ptr<CueLayout> layout =
                LayOut(renderState, dc, inset, cue.text, true, cue.markup);
            if (layout->tooManyLineFeeds || layout->lines.empty()) continue;
            const RECT rect = AnchoredRect(*layout, inset, renderState);
            shifted = shifted || (cue.shown && renderState->blockShifted);
            toPlace.push_back(CueToPlace{cue.key, cue.start, cue.end,
                                         BoxOf(*layout, rect, *renderState), StackingOf(*layout)});
            anchored.push_back(AnchoredCue{std::move(layout), rect, cue.shown});
        }
        renderState->blockShifted = shifted;
        const std::vector<int64_t> shifts = PlaceCues(toPlace);
        if (!renderState->bitmapBits) return;
        for (size_t i = 0; i < anchored.size(); ++i) {
            if (!anchored[i].shown) continue;
            DrawCueLines(renderState, MovedDown(anchored[i].rect, shifts[i]), *anchored[i].layout);
        }
    });
}

void DrawLines(RenderState* renderState, const RECT& rect, const CueLayout& layout) {
    renderState->lineBoxes.clear();
    if (!renderState->bitmapBits) return;
    DrawCueLines(renderState, rect, layout);
}
