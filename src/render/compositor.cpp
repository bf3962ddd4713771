#include "render/compositor.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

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

// The conversion writes every pixel of the working copy, so the copy needs
// no clearing first.
bool ConvertToWorkingCopy(RenderState* state) {
    AVPicture& working = state->workingPicture;
    if (!state->toBgrContext) return false;
    sws_scale(state->toBgrContext, state->framePicture.data, state->framePicture.linesize, 0,
              state->canvasHeight, working.data, working.linesize);
    return true;
}

void ConvertBackToFrame(RenderState* state) {
    if (!state->toYuvContext) return;
    AVPicture& working = state->workingPicture;
    sws_scale(state->toYuvContext, working.data, working.linesize, 0, state->canvasHeight,
              state->framePicture.data, state->framePicture.linesize);
}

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

void BlendPixel(uint8_t* target, const uint8_t* canvasPixel, int opacity) {
    const int blue = canvasPixel[0];
    const int green = canvasPixel[1];
    const int red = canvasPixel[2];
    if ((blue | green | red) == 0) return;
    const int cover = canvasPixel[3] * opacity / 100;
    // Coverage 0 keeps the pixel and coverage 100 replaces it, exactly as
    // the general mix would.
    if (cover == 0) return;
    if (cover == 100) {
        target[0] = static_cast<uint8_t>(blue);
        target[1] = static_cast<uint8_t>(green);
        target[2] = static_cast<uint8_t>(red);
        return;
    }
    const int keep = 100 - cover;
    target[0] = static_cast<uint8_t>(target[0] * keep / 100 + blue * cover / 100);
    target[1] = static_cast<uint8_t>(target[1] * keep / 100 + green * cover / 100);
    target[2] = static_cast<uint8_t>(target[2] * keep / 100 + red * cover / 100);
}

// Runs of empty canvas pixels are stepped over a group at a time.
void BlendRow(uint8_t* target, const uint8_t* canvasRow, int width, int opacity) {
    constexpr int kGroup = 8;
    int x = 0;
    for (; x + kGroup <= width; x += kGroup) {
        const uint8_t* group = canvasRow + static_cast<size_t>(x) * kCanvasPixelBytes;
        if (AllZero(group, kGroup)) continue;
        for (int i = 0; i < kGroup; ++i) {
            BlendPixel(target + 3 * static_cast<size_t>(x + i), group + i * kCanvasPixelBytes,
                       opacity);
        }
    }
    for (; x < width; ++x) {
        BlendPixel(target + 3 * static_cast<size_t>(x),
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
    const AVPicture& working = renderState->workingPicture;
    const size_t canvasRowBytes = static_cast<size_t>(width) * kCanvasPixelBytes;
    for (int canvasRow = firstRow; canvasRow <= lastRow; ++canvasRow) {
        const int frameRow = height - 1 - canvasRow;
        uint8_t* target = working.data[0] + static_cast<size_t>(frameRow) * working.linesize[0];
        BlendRow(target, renderState->canvas + canvasRowBytes * canvasRow, width, opacity);
    }
}

int RenderFrame(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2],
                const void* text, bool isWide) {
    if (!renderState || !renderState->enabled) return 0;
    if (!renderState->memoryDC || !renderState->bitmap) {
        if (!EnsureSurface(renderState)) return 0;
    }
    if (!renderState->textUnchanged || renderState->styleDirty) {
        RedrawText(renderState, text, isWide);
    }
    AttachFrame(renderState, planes, lineSizes);
    // Without the first conversion the working copy holds no frame, and
    // converting it back would blank the frame: the frame keeps its content.
    if (!ConvertToWorkingCopy(renderState)) return 1;
    BlendCanvas(renderState);
    ConvertBackToFrame(renderState);
    return 1;
}
