#include "render/compositor.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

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
// dither rows the same in a band as in the whole frame.
constexpr int kBandAlign = 16;
// Rows of the band beyond those the canvas changes: the conversion back
// into YUV 4:2:0 filters chroma across up to 5 rows, and it reads rows the
// first conversion filtered across as many again.
constexpr int kFilterMargin = 16;

int AlignDown(int value) { return value / kBandAlign * kBandAlign; }
int AlignUp(int value) { return (value + kBandAlign - 1) / kBandAlign * kBandAlign; }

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
bool BlendPixel(uint8_t* target, const uint8_t* canvasPixel, int opacity) {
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

}  // namespace

void BlendCanvas(RenderState* renderState) {
    const int width = renderState->canvasWidth;
    const int height = renderState->canvasHeight;
    const int opacity = std::min(renderState->opacity, 100);
    if (opacity <= 0 || width <= 0 || height <= 0 || !renderState->canvas) return;
    const int firstRow = std::max(renderState->paintedFirstRow, 0);
    const int lastRow = std::min(renderState->paintedLastRow, height - 1);
    if (firstRow > lastRow || !renderState->coverMask) return;
    const AVPicture& working = renderState->workingPicture;
    const size_t canvasRowBytes = static_cast<size_t>(width) * kCanvasPixelBytes;
    uint8_t* mask = renderState->coverMask;
    std::memset(mask + static_cast<size_t>(height - 1 - lastRow) * width, 0,
                static_cast<size_t>(lastRow - firstRow + 1) * width);
    for (int canvasRow = firstRow; canvasRow <= lastRow; ++canvasRow) {
        const int frameRow = height - 1 - canvasRow;
        uint8_t* target = working.data[0] + static_cast<size_t>(frameRow) * working.linesize[0];
        BlendRow(target, mask + static_cast<size_t>(frameRow) * width,
                 renderState->canvas + canvasRowBytes * canvasRow, width, opacity);
    }
}

CoveredPixels CoveredByBlend(const RenderState& renderState) {
    const int height = renderState.canvasHeight;
    return CoveredPixels{renderState.coverMask, renderState.canvasWidth, height,
                         height - 1 - renderState.paintedLastRow,
                         height - 1 - renderState.paintedFirstRow};
}

FrameBand BandToComposite(const RenderState& renderState) {
    const int height = renderState.canvasHeight;
    if (!renderState.canvas || !renderState.coverMask || !renderState.bandPicture.data[0] ||
        renderState.opacity <= 0 || renderState.canvasWidth <= 0 || height <= 0) {
        return FrameBand{0, 0};
    }
    const int firstPainted = std::max(renderState.paintedFirstRow, 0);
    const int lastPainted = std::min(renderState.paintedLastRow, height - 1);
    if (firstPainted > lastPainted) return FrameBand{0, 0};
    // At an odd height the converters' vertical chroma filter steps
    // differently in a band of even height than in the frame: the whole
    // frame is converted.
    if (height % 2 != 0) return FrameBand{0, height};
    const int top = height - 1 - lastPainted;
    const int end = height - firstPainted;
    const int first = std::max(AlignDown(top - kFilterMargin), 0);
    return FrameBand{first, std::min(AlignUp(end + kFilterMargin), height) - first};
}

bool CompositeBand(RenderState* renderState, const FrameBand& band) {
    if (!renderState->toBgrContext || !renderState->toYuvContext) return false;
    const int width = renderState->canvasWidth;
    renderState->toBgrContext = sws_getCachedContext(
        renderState->toBgrContext, width, band.rows, PIX_FMT_YUV420P, width, band.rows,
        PIX_FMT_BGR24, YuvToRgbScalerFlags(renderState->scalerFlags, width), nullptr, nullptr,
        nullptr);
    renderState->toYuvContext =
        sws_getCachedContext(renderState->toYuvContext, width, band.rows, PIX_FMT_BGR24, width,
                             band.rows, PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!renderState->toBgrContext || !renderState->toYuvContext) return false;
    AVPicture yuv = PictureFromRow(renderState->bandPicture, PIX_FMT_YUV420P, band.firstRow);
    AVPicture bgr = PictureFromRow(renderState->workingPicture, PIX_FMT_BGR24, band.firstRow);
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
    if (!CopyPictureRows(&renderState->bandPicture, renderState->framePicture, PIX_FMT_YUV420P,
                         renderState->canvasWidth, band.firstRow, band.rows) ||
        !CompositeBand(renderState, band)) {
        return 1;
    }
    WriteCoveredSamples(&renderState->framePicture, renderState->bandPicture, PIX_FMT_YUV420P,
                        CoveredByBlend(*renderState));
    return 1;
}
