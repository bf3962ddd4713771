#include "render/text_raster.h"

#include <algorithm>
#include <cstring>

#include "render/render_state.h"
#include "render/text_canvas.h"

namespace {

constexpr UINT kMeasureFlags = DT_NOPREFIX | DT_CALCRECT | DT_EXTERNALLEADING | DT_WORDBREAK;
constexpr UINT kLineMeasureFlags = kMeasureFlags | DT_CENTER;
constexpr UINT kLineDrawFlags = DT_NOPREFIX | DT_EXTERNALLEADING | DT_WORDBREAK | DT_CENTER;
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

// A view of the text to draw: 8-bit or UTF-16 code units.
struct TextRun {
    const void* units;
    bool isWide;
    int64_t length;

    int64_t UnitAt(int64_t index) const {
        if (isWide) return static_cast<const char16_t*>(units)[index];
        return static_cast<unsigned char>(static_cast<const char*>(units)[index]);
    }
    const void* From(int64_t index) const {
        if (isWide) return static_cast<const char16_t*>(units) + index;
        return static_cast<const char*>(units) + index;
    }
};

TextRun MakeRun(const void* text, bool isWide) {
    static const char16_t kEmpty[1] = {0};
    if (!text) return TextRun{kEmpty, true, 0};
    int64_t length = 0;
    if (isWide) {
        const auto* wide = static_cast<const char16_t*>(text);
        while (wide[length] != 0) ++length;
    } else {
        length = static_cast<int64_t>(std::strlen(static_cast<const char*>(text)));
    }
    return TextRun{text, isWide, length};
}

int DrawRun(HDC dc, const TextRun& run, int64_t first, int64_t count, RECT* rect, UINT flags) {
    const int length = static_cast<int>(std::min<int64_t>(count, INT32_MAX));
    if (run.isWide) {
        return DrawTextW(dc, static_cast<const char16_t*>(run.From(first)), length, rect, flags);
    }
    return DrawTextA(dc, static_cast<const char*>(run.From(first)), length, rect, flags);
}

LONG MeasuredHeight(HDC dc, const TextRun& run, const RenderState& state) {
    RECT rect{kTextMargin, 0, state.surfaceWidth - kTextMargin, state.surfaceHeight};
    DrawRun(dc, run, 0, run.length, &rect, kMeasureFlags);
    return rect.bottom - rect.top;
}

// The top of the text block: its measured height above textBottom, with
// room for the spacing and outline of every line.
LONG BlockTop(HDC dc, const TextRun& run, const RenderState& state) {
    static const char kReference[] = "A";
    const LONG lineHeight = MeasuredHeight(dc, TextRun{kReference, false, 1}, state);
    const LONG textHeight = MeasuredHeight(dc, run, state);
    const double ratio = lineHeight > 0 ? static_cast<double>(textHeight) / lineHeight : 1.0;
    const double perLine = static_cast<double>(state.lineSpacing) + 2.0 * state.outlineWidth;
    const double blockHeight = textHeight + 10.0 + std::max(1.0, ratio) * perLine;
    return ClampCoordinate(int64_t{state.textBottom} - ClampCoordinate(blockHeight));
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

bool HasTooManyLineFeeds(const TextRun& run) {
    int lineFeeds = 0;
    for (int64_t i = 0; i < run.length; ++i) {
        if (run.UnitAt(i) == '\n' && ++lineFeeds >= kMaxLineFeeds) return true;
    }
    return false;
}

// Draws the lines one below the other, centred; returns the bottom of the
// last line drawn, or rect's bottom when none was.
LONG LayOutLines(RenderState* state, const RECT& rect, const TextRun& run) {
    const int64_t gap = int64_t{state->lineSpacing} + 2 * int64_t{state->outlineWidth};
    RECT line = rect;
    LONG lastBottom = rect.bottom;
    int64_t start = 0;
    while (start <= run.length) {
        int64_t end = start;
        while (end < run.length && run.UnitAt(end) != '\n') ++end;
        if (end > start) {
            line.bottom = rect.bottom;
            DrawRun(state->memoryDC, run, start, end - start, &line, kLineMeasureFlags);
            line.left = rect.left;
            line.right = rect.right;
            DrawRun(state->memoryDC, run, start, end - start, &line, kLineDrawFlags);
            lastBottom = line.bottom;
            line.top = ClampCoordinate(int64_t{line.bottom} + gap);
        }
        start = end + 1;
    }
    return lastBottom;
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

ScanWindow ScanWindowAround(const RECT& rect, const RenderState& state) {
    const int64_t lastColumn = state.canvasWidth - 1;
    const int64_t lastRow = state.canvasHeight - 1;
    return ScanWindow{
        static_cast<int32_t>(std::clamp(rect.left - kScanMargin, int64_t{0}, lastColumn + 1)),
        static_cast<int32_t>(std::clamp(rect.right + kScanMargin, int64_t{-1}, lastColumn)),
        static_cast<int32_t>(std::clamp(rect.top - kScanMargin, int64_t{0}, lastRow + 1)),
        static_cast<int32_t>(std::clamp(rect.bottom + kScanMargin, int64_t{-1}, lastRow))};
}

}  // namespace

int EnsureSurface(RenderState* renderState) {
    if (!renderState->memoryDC) {
        const ScreenContext screen;
        int saved = SaveDC(screen.dc);
        renderState->memoryDC = CreateCompatibleDC(screen.dc);
        RestoreDC(screen.dc, saved);
        if (!renderState->memoryDC) return 0;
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
    if (!bitmap) return 0;
    renderState->bitmap = bitmap;
    renderState->bitmapBits = bits;
    return 1;
}

void RedrawText(RenderState* renderState, const void* text, bool isWide) {
    HDC dc = renderState->memoryDC;
    {
        const ScopedSelection bitmap(dc, renderState->bitmap);
        ClearCanvas(renderState);
        const ScopedSelection font(dc, renderState->font);

        const TextRun run = MakeRun(text, isWide);
        const RECT rect{kTextMargin, BlockTop(dc, run, *renderState),
                        renderState->surfaceWidth - kTextMargin, renderState->textBottom};
        DrawLines(renderState, rect, text, isWide);
        renderState->styleDirty = false;
    }
    GdiFlush();
    TrimFontCache(renderState->font);
}

void DrawLines(RenderState* renderState, const RECT& rect, const void* text, bool isWide) {
    if (!renderState->bitmapBits) return;
    ClearBitmap(renderState);
    const TextRun run = MakeRun(text, isWide);
    if (HasTooManyLineFeeds(run)) return;

    const LONG lastBottom = LayOutLines(renderState, rect, run);
    const int64_t canvasRowOfTop = int64_t{renderState->canvasHeight} + lastBottom +
                                   renderState->outlineWidth - rect.bottom + 1;
    PaintCanvas(renderState, static_cast<const uint8_t*>(renderState->bitmapBits),
                ScanWindowAround(rect, *renderState), canvasRowOfTop);
}
