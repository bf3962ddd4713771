#include "render/compositor.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/picture.h"
#include "platform/scaler_flags.h"
#include "render/covered_samples.h"
#include "render/render_state.h"
#include "render/text_raster.h"

namespace {

constexpr int kCanvasPixelBytes = 4;

void AttachFrame(RenderState* state, uint8_t* const planes[3], const int lineSizes[2]) {
    AVPicture& frame = state->framePicture;
    frame.data[0] = planes[0];
    frame.data[1] = planes[1];
    frame.data[2] = planes[2];
    frame.linesize[0] = lineSizes[0];
    frame.linesize[1] = lineSizes[1];
    frame.linesize[2] = lineSizes[1];
}

// Rows on this boundary keep the converters' chroma rows and ordered
// dither rows (eight apart) the same in a band as in the whole frame.
constexpr int kRowAlign = 8;
// Columns on this boundary start every plane's part of a row on the
// converters' vector alignment (64 bytes, chroma of 4:2:0 included) in
// buffers whose rows are aligned.
constexpr int kColumnAlign = 128;
// Rows and columns of the band beyond those the canvas changes: twice what
// the two conversions' chroma filters reach across together (4), the first
// one's output being the second one's input.
constexpr int kFilterMargin = 8;

int AlignDown(int value, int step) { return value / step * step; }
int AlignUp(int value, int step) { return (value + step - 1) / step * step; }

// Whether the `count` canvas pixels at `pixels` are all zero, which is how
// untouched (empty) canvas pixels look.
bool AllZero(const uint8_t* pixels, int count) {
    const size_t bytes = static_cast<size_t>(count) * kCanvasPixelBytes;
    for (size_t i = 0; i < bytes; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, pixels + i, sizeof(word));
        if (word != 0) return false;
    }
    return true;
}

// Returns whether the pixel is covered: a colour other than black with a
// coverage that the opacity leaves above 0.
inline bool BlendPixel(uint8_t* target, const uint8_t* canvasPixel, int opacity) {
    const int blue = canvasPixel[0];
    const int green = canvasPixel[1];
    const int red = canvasPixel[2];
    if ((blue | green | red) == 0) return false;
    const int cover = canvasPixel[3] * opacity / 100;
    // Coverage 0 keeps the pixel and coverage 100 replaces it, exactly as
    // the general mix would.
    if (cover == 0) return false;
    if (cover == 100) {
        target[0] = static_cast<uint8_t>(blue);
        target[1] = static_cast<uint8_t>(green);
        target[2] = static_cast<uint8_t>(red);
        return true;
    }
    const int keep = 100 - cover;
    target[0] = static_cast<uint8_t>(target[0] * keep / 100 + blue * cover / 100);
    target[1] = static_cast<uint8_t>(target[1] * keep / 100 + green * cover / 100);
    target[2] = static_cast<uint8_t>(target[2] * keep / 100 + red * cover / 100);
    return true;
}

// Runs of empty canvas pixels are stepped over a group at a time; `mask`
// (zero on entry) gets 1 for every covered pixel.
void BlendRow(uint8_t* target, uint8_t* mask, const uint8_t* canvasRow, int width, int opacity) {
    constexpr int kGroup = 8;
    int x = 0;
    for (; x + kGroup <= width; x += kGroup) {
        const uint8_t* group = canvasRow + static_cast<size_t>(x) * kCanvasPixelBytes;
        if (AllZero(group, kGroup)) continue;
        for (int i = 0; i < kGroup; ++i) {
            mask[x + i] = BlendPixel(target + 3 * static_cast<size_t>(x + i),
                                     group + i * kCanvasPixelBytes, opacity);
        }
    }
    for (; x < width; ++x) {
        mask[x] = BlendPixel(target + 3 * static_cast<size_t>(x),
                             canvasRow + static_cast<size_t>(x) * kCanvasPixelBytes, opacity);
    }
}

bool EmptyPixel(const uint8_t* pixel) {
    uint32_t value;
    std::memcpy(&value, pixel, sizeof(value));
    return value == 0;
}

// The columns of the painted rows that hold paint, found once per redraw.
void FindPaintedColumns(RenderState* state) {
    const int width = state->canvasWidth;
    int first = width, last = -1;
    for (int row = std::max(state->paintedFirstRow, 0);
         row <= std::min(state->paintedLastRow, state->canvasHeight - 1); ++row) {
        const uint8_t* pixels =
            state->canvas + static_cast<size_t>(row) * width * kCanvasPixelBytes;
        int x = 0;
        while (x < first && EmptyPixel(pixels + static_cast<size_t>(x) * kCanvasPixelBytes)) ++x;
        first = std::min(first, x);
        int end = width;
        while (end - 1 > last &&
               EmptyPixel(pixels + static_cast<size_t>(end - 1) * kCanvasPixelBytes)) {
            --end;
        }
        last = std::max(last, end - 1);
    }
    state->paintedFirstColumn = first;
    state->paintedLastColumn = last;
}

}  // namespace

void BlendCanvas(RenderState* renderState) {
    const int width = renderState->canvasWidth;
    const int height = renderState->canvasHeight;
    const int opacity = std::min(renderState->opacity, 100);
    if (opacity <= 0 || width <= 0 || height <= 0 || !renderState->canvas) return;
    const int firstRow = std::max(renderState->paintedFirstRow, 0);
    const int lastRow = std::min(renderState->paintedLastRow, height - 1);
    const int firstColumn = std::max(renderState->paintedFirstColumn, 0);
    const int lastColumn = std::min(renderState->paintedLastColumn, width - 1);
    if (firstRow > lastRow || firstColumn > lastColumn || !renderState->coverMask) return;
    const AVPicture& working = renderState->workingPicture;
    const size_t canvasRowBytes = static_cast<size_t>(width) * kCanvasPixelBytes;
    const int columns = lastColumn - firstColumn + 1;
    for (int canvasRow = firstRow; canvasRow <= lastRow; ++canvasRow) {
        const int frameRow = height - 1 - canvasRow;
        uint8_t* target = working.data[0] + static_cast<size_t>(frameRow) * working.linesize[0] +
                          3 * static_cast<size_t>(firstColumn);
        uint8_t* mask =
            renderState->coverMask + static_cast<size_t>(frameRow) * width + firstColumn;
        std::memset(mask, 0, static_cast<size_t>(columns));
        BlendRow(target, mask,
                 renderState->canvas + canvasRowBytes * canvasRow +
                     static_cast<size_t>(firstColumn) * kCanvasPixelBytes,
                 columns, opacity);
    }
}

CoveredPixels CoveredByBlend(const RenderState& renderState) {
    const int height = renderState.canvasHeight;
    return CoveredPixels{renderState.coverMask,
                         renderState.canvasWidth,
                         height,
                         height - 1 - renderState.paintedLastRow,
                         height - 1 - renderState.paintedFirstRow,
                         renderState.paintedFirstColumn,
                         renderState.paintedLastColumn};
}

FrameBand BandToComposite(const RenderState& renderState) {
    const int width = renderState.canvasWidth;
    const int height = renderState.canvasHeight;
    const FrameBand nothing{0, 0, 0, 0};
    if (!renderState.canvas || !renderState.coverMask || !renderState.bandPicture.data[0] ||
        renderState.opacity <= 0 || width <= 0 || height <= 0) {
        return nothing;
    }
    const int firstPainted = std::max(renderState.paintedFirstRow, 0);
    const int lastPainted = std::min(renderState.paintedLastRow, height - 1);
    const int firstColumn = std::max(renderState.paintedFirstColumn, 0);
    const int lastColumn = std::min(renderState.paintedLastColumn, width - 1);
    if (firstPainted > lastPainted || firstColumn > lastColumn) return nothing;
    FrameBand band{0, height, 0, width};
    // At an odd size the converters' chroma filters step differently in a
    // part of even size than in the frame: that side is converted whole.
    if (height % 2 == 0) {
        const int top = height - 1 - lastPainted;
        const int end = height - firstPainted;
        band.firstRow = std::max(AlignDown(top - kFilterMargin, kRowAlign), 0);
        band.rows = std::min(AlignUp(end + kFilterMargin, kRowAlign), height) - band.firstRow;
    }
    if (width % 2 == 0) {
        band.firstColumn = std::max(AlignDown(firstColumn - kFilterMargin, kColumnAlign), 0);
        band.columns = std::min(AlignUp(lastColumn + 1 + kFilterMargin, kColumnAlign), width) -
                       band.firstColumn;
    }
    return band;
}

bool CompositeBand(RenderState* renderState, const FrameBand& band) {
    if (!renderState->toBgrContext || !renderState->toYuvContext) return false;
    // The converters' path follows the frame's width, as for the whole frame.
    const int flags = YuvToRgbScalerFlags(renderState->scalerFlags, renderState->canvasWidth);
    renderState->toBgrContext = sws_getCachedContext(
        renderState->toBgrContext, band.columns, band.rows, PIX_FMT_YUV420P, band.columns,
        band.rows, PIX_FMT_BGR24, flags, nullptr, nullptr, nullptr);
    renderState->toYuvContext = sws_getCachedContext(
        renderState->toYuvContext, band.columns, band.rows, PIX_FMT_BGR24, band.columns, band.rows,
        PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!renderState->toBgrContext || !renderState->toYuvContext) return false;
    AVPicture yuv =
        PictureAt(renderState->bandPicture, PIX_FMT_YUV420P, band.firstColumn, band.firstRow);
    AVPicture bgr =
        PictureAt(renderState->workingPicture, PIX_FMT_BGR24, band.firstColumn, band.firstRow);
    if (sws_scale(renderState->toBgrContext, yuv.data, yuv.linesize, 0, band.rows, bgr.data,
                  bgr.linesize) < 0) {
        return false;
    }
    BlendCanvas(renderState);
    return sws_scale(renderState->toYuvContext, bgr.data, bgr.linesize, 0, band.rows, yuv.data,
                     yuv.linesize) >= 0;
}

int PrepareCanvas(RenderState* renderState, const void* text, bool isWide) {
    if (!renderState->memoryDC || !renderState->bitmap) {
        if (!EnsureSurface(renderState)) return 0;
    }
    if (!renderState->textUnchanged || renderState->styleDirty) {
        RedrawText(renderState, text, isWide);
        FindPaintedColumns(renderState);
    }
    return 1;
}

int RenderFrame(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2],
                const void* text, bool isWide) {
    if (!renderState || !renderState->enabled) return 0;
    if (!PrepareCanvas(renderState, text, isWide)) return 0;
    AttachFrame(renderState, planes, lineSizes);
    const FrameBand band = BandToComposite(*renderState);
    if (band.Empty()) return 1;
    // A failed conversion leaves the frame as it came.
    if (!CopyPictureWindow(&renderState->bandPicture, renderState->framePicture, PIX_FMT_YUV420P,
                           band.firstColumn, band.columns, band.firstRow, band.rows) ||
        !CompositeBand(renderState, band)) {
        return 1;
    }
    WriteCoveredSamples(&renderState->framePicture, renderState->bandPicture, PIX_FMT_YUV420P,
                        CoveredByBlend(*renderState));
    return 1;
}
