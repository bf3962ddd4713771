/*
 * Turns drawn subtitle text into images and blends them into a video frame. After a redraw the
 * columns that hold paint are found within the painted rows; CanvasImage crops the canvas to that
 * rectangle, and TextImages adds the boxes behind the lines. RenderFrame runs the whole path for a
 * frame, while BlendCanvas blends just the canvas into the working picture. The steps share the
 * render state, so the canvas has to be prepared before an image is taken from it.
 */
#include "render/compositor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/picture.h"
#include "render/frame_compositor.h"
#include "render/image_blend.h"
#include "render/render_state.h"
#include "render/text_raster.h"

namespace {

// Points framePicture at the caller's planes without copying them, so they must stay valid until
// compositing ends; both chroma planes share the second line size.
void AttachFrame(RenderState* state, uint8_t* const planes[3], const int lineSizes[2]) {
    AVPicture& frame = state->framePicture;
    frame.data[0] = planes[0];
    frame.data[1] = planes[1];
    frame.data[2] = planes[2];
    frame.linesize[0] = lineSizes[0];
    frame.linesize[1] = lineSizes[1];
    frame.linesize[2] = lineSizes[1];
}

bool EmptyPixel(const uint8_t* pixel) {
    uint32_t value;
    // Tests four bytes at once; memcpy keeps the read valid whatever the pointer's alignment.
    std::memcpy(&value, pixel, sizeof(value));
    return value == 0;
}

// The columns of the painted rows that hold paint, found once per redraw.
void FindPaintedColumns(RenderState* state) {
    const int width = state->canvasWidth;
    // Starts as an empty range, first past last: when no paint is found it stays so, and
    // CanvasImage returns false.
    int first = width, last = -1;
    for (int row = std::max(state->paintedFirstRow, 0);
         row <= std::min(state->paintedLastRow, state->canvasHeight - 1); ++row) {
        const uint8_t* pixels =
            state->canvas + static_cast<size_t>(row) * width * kCanvasPixelBytes;
        // Each row is searched only outside the range found so far: once a row has paint at column
        // 40, later rows test just columns 0 to 39 from the left.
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

bool CanvasImage(const RenderState& renderState, SubtitleImage* image) {
    const int width = renderState.canvasWidth;
    const int height = renderState.canvasHeight;
    if (!renderState.canvas || renderState.opacity <= 0 || width <= 0 || height <= 0) return false;
    const int firstRow = std::max(renderState.paintedFirstRow, 0);
    const int lastRow = std::min(renderState.paintedLastRow, height - 1);
    const int firstColumn = std::max(renderState.paintedFirstColumn, 0);
    const int lastColumn = std::min(renderState.paintedLastColumn, width - 1);
    if (firstRow > lastRow || firstColumn > lastColumn) return false;
    // The canvas is stored bottom row first: its top painted row is the
    // last one, and the image steps backwards through it.
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * kCanvasPixelBytes;
    image->kind = SubtitleImageKind::kCoverageCanvas;
    image->x = firstColumn;
    // Flips the row into top-down order: with 100 rows and lastRow 89, the image starts at row 10.
    image->y = height - 1 - lastRow;
    image->width = lastColumn - firstColumn + 1;
    image->height = lastRow - firstRow + 1;
    image->stride = -rowBytes;
    // Points at the leftmost painted pixel of the top painted row; adding the negative stride then
    // leads to the row shown below it.
    image->pixels = renderState.canvas + rowBytes * lastRow +
                    static_cast<ptrdiff_t>(firstColumn) * kCanvasPixelBytes;
    image->colour = RgbColour{0, 0, 0};
    // Only the upper end needs a cap, as 0 and below have already returned.
    image->opacity = std::min(renderState.opacity, 100);
    return true;
}

std::vector<SubtitleImage> TextImages(const RenderState& renderState) {
    std::vector<SubtitleImage> images;
    SubtitleImage canvas;
    // Without a visible canvas the line boxes are left out too, so a box is not returned without
    // text.
    if (!CanvasImage(renderState, &canvas)) return images;
    for (SubtitleImage box : renderState.lineBoxes) {
        // Both opacities are percentages: a box at 50 under an overall 60 gets 30.
        box.opacity = box.opacity * canvas.opacity / 100;
        images.push_back(box);
    }
    images.push_back(canvas);
    return images;
}

void LendRenderStateWorkingCopy(Compositor* compositor, RenderState* renderState) {
    LendWorkingCopy(compositor, &renderState->workingPicture, &renderState->toBgrContext,
                    &renderState->toYuvContext);
}

void BlendCanvas(RenderState* renderState, Compositor* compositor) {
    // Has to come before workingPicture is read below; it also happens when there turns out to be
    // nothing to blend.
    LendRenderStateWorkingCopy(compositor, renderState);
    SubtitleImage image;
    if (!CanvasImage(*renderState, &image)) return;
    const FrameArea area =
        AreaOfImages(&image, 1, renderState->canvasWidth, renderState->canvasHeight);
    BlendImages(BlendTarget{compositor->workingPicture, compositor->coverMask, compositor->width,
                            compositor->height},
                area, &image, 1);
}

namespace {

// Creates the drawing surface when it is missing and, when the text or a
// style setting changed, runs `redraw` and finds the painted columns anew.
template <typename Redraw>
bool PrepareWith(RenderState* renderState, Redraw redraw) {
    if (!renderState->memoryDC || !renderState->bitmap) {
        if (!EnsureSurface(renderState)) return false;
    }
    // When neither text nor style changed, the canvas and the painted range of the last redraw
    // serve again.
    if (!renderState->textUnchanged || renderState->styleDirty) {
        redraw();
        // Has to follow the redraw, since it scans the new pixels within the painted rows.
        FindPaintedColumns(renderState);
    }
    return true;
}

}  // namespace

bool PrepareCanvas(RenderState* renderState, const void* text, bool isWide) {
    // Capturing by reference is fine because PrepareWith runs the lambda before it returns.
    return PrepareWith(renderState, [&] { RedrawText(renderState, text, isWide); });
}

bool PrepareCueCanvas(RenderState* renderState, const std::vector<CueToDraw>& cues) {
    return PrepareWith(renderState, [&] { RedrawCues(renderState, cues); });
}

bool RenderFrame(RenderState* renderState, Compositor* compositor, uint8_t* const planes[3],
                 const int lineSizes[2], const void* text, bool isWide) {
    if (!renderState || !renderState->enabled || !compositor) return false;
    // Prepared before the images are taken, so that they describe the current text and not the
    // previous one.
    if (!PrepareCanvas(renderState, text, isWide)) return false;
    LendRenderStateWorkingCopy(compositor, renderState);
    AttachFrame(renderState, planes, lineSizes);
    const std::vector<SubtitleImage> images = TextImages(*renderState);
    if (images.empty()) return true;  // nothing to blend
    const CompositeTarget target =
        TargetFor(PIX_FMT_YUV420P, renderState->surfaceWidth, renderState->surfaceHeight, {});
    return CompositeImages(compositor, &renderState->framePicture, target, images.data(),
                           images.size()) == CompositeResult::kDone;
}
