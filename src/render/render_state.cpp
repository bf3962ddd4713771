#include "render/render_state.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "render/overlay_font.h"

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "platform/scaler_flags.h"

namespace {

// Bytes of a canvas of width x height, or 0 when the size has no pixels or
// its byte count does not fit in an int (every buffer of the renderer is
// indexed with int arithmetic and is at most this large).
size_t CanvasByteCount(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    if (width > INT_MAX / kCanvasPixelBytes / height) return 0;
    return static_cast<size_t>(width) * height * kCanvasPixelBytes;
}

bool AllocateBuffers(RenderState* state, int width, int height) {
    size_t canvasBytes = CanvasByteCount(width, height);
    if (canvasBytes == 0) return false;
    if (avpicture_alloc(&state->workingPicture, PIX_FMT_BGR24, width, height) < 0) return false;
    if (avpicture_alloc(&state->framePicture, PIX_FMT_YUV420P, width, height) < 0) return false;
    // Kept at once, so that teardown frees the buffer even when a later
    // allocation fails.
    state->ownFramePlane = state->framePicture.data[0];
    state->canvas = static_cast<uint8_t*>(av_malloc(canvasBytes));
    if (!state->canvas) return false;
    std::memset(state->canvas, 0, canvasBytes);
    return true;
}

// The default bottom row of the text block, from the surface height and the
// screen's vertical resolution.
int32_t DefaultTextBottom(int height) {
    HDC screen = GetDC(nullptr);
    int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // height is bounded by the picture allocation, so height * 72 fits.
    const int h0 = MulDiv(36, height * 72, pixelsPerInch * 288);
    const int halfH0 = h0 / 2;  // in whole pixels, before the percentage
    const int bottom = static_cast<int>((0.9 * height - halfH0) * 100.0 / height);
    return bottom < 0 ? 90 : bottom;
}

}  // namespace

RenderState* CreateRenderState(int width, int height) {
    // Freed again when a step below throws (out of memory).
    std::unique_ptr<RenderState, decltype(&DestroyRenderState)> state(
        new (std::nothrow) RenderState{}, &DestroyRenderState);
    if (!state) return nullptr;
    state->paintedFirstRow = 0;
    state->paintedLastRow = -1;
    state->canvasHeight = height;
    state->canvasWidth = width;
    if (!AllocateBuffers(state.get(), width, height)) return state.release();
    state->paintedFirstColumn = 0;
    state->paintedLastColumn = width - 1;
    state->textBottom = DefaultTextBottom(height);
    state->surfaceWidth = width;
    state->surfaceHeight = height;
    state->scalerFlags = SWS_BICUBIC;
    state->textUnchanged = false;
    state->styleDirty = false;
    state->enabled = true;
    state->toYuvContext =
        sws_getCachedContext(nullptr, state->canvasWidth, state->canvasHeight, PIX_FMT_BGR24, width,
                             height, PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    state->toBgrContext = sws_getCachedContext(
        nullptr, state->surfaceWidth, state->surfaceHeight, PIX_FMT_YUV420P, state->canvasWidth,
        state->canvasHeight, PIX_FMT_BGR24, YuvToRgbScalerFlags(state->scalerFlags, width), nullptr,
        nullptr, nullptr);
    return state.release();
}

void DestroyRenderState(RenderState* renderState) {
    if (!renderState) return;
    renderState->framePicture.data[0] = renderState->ownFramePlane;
    renderState->enabled = false;
    sws_freeContext(renderState->toYuvContext);
    sws_freeContext(renderState->toBgrContext);
    avpicture_free(&renderState->workingPicture);
    avpicture_free(&renderState->framePicture);
    av_free(renderState->canvas);
    if (renderState->font) DeleteObject(renderState->font);
    DeleteStyleFonts(renderState);
    if (renderState->bitmap) DeleteObject(renderState->bitmap);
    if (renderState->memoryDC) DeleteDC(renderState->memoryDC);
    delete renderState;
}
