#include "render/compositor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/picture.h"
#include "platform/scaler_flags.h"
#include "render/covered_samples.h"
#include "render/format_bridge.h"
#include "render/image_blend.h"
#include "render/palette_write.h"
#include "render/render_state.h"
#include "render/text_raster.h"

namespace {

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
// Rows and columns of the band beyond those the images change: twice what
// the two conversions' chroma filters reach across together (4), the first
// one's output being the second one's input.
constexpr int kFilterMargin = 8;

int AlignDown(int value, int step) { return value / step * step; }
int AlignUp(int value, int step) { return (value + step - 1) / step * step; }

// The part of the frame a composite converts, rows [firstRow, firstRow +
// rows) of columns [firstColumn, firstColumn + columns): the pixels the
// images may change, with the margin the converters' filters reach across,
// aligned to 8 rows and 128 columns (or the frame's edges).
struct FrameBand {
    int32_t firstRow;
    int32_t rows;
    int32_t firstColumn;
    int32_t columns;
};

FrameBand BandToComposite(const FrameArea& area, int width, int height) {
    FrameBand band{0, height, 0, width};
    // At an odd size the converters' chroma filters step differently in a
    // part of even size than in the frame: that side is converted whole.
    if (height % 2 == 0) {
        band.firstRow = std::max(AlignDown(area.firstRow - kFilterMargin, kRowAlign), 0);
        band.rows =
            std::min(AlignUp(area.lastRow + 1 + kFilterMargin, kRowAlign), height) - band.firstRow;
    }
    if (width % 2 == 0) {
        band.firstColumn = std::max(AlignDown(area.firstColumn - kFilterMargin, kColumnAlign), 0);
        band.columns = std::min(AlignUp(area.lastColumn + 1 + kFilterMargin, kColumnAlign), width) -
                       band.firstColumn;
    }
    return band;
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

BlendTarget WorkingTarget(const RenderState& state) {
    return BlendTarget{&state.workingPicture, state.coverMask, state.canvasWidth,
                       state.canvasHeight};
}

// The band's pixels of `bandPicture` hold the frame's: converts them into
// the working copy, blends the images and converts them back into
// `bandPicture`. False, leaving the band's pixels, when a converter is
// missing or cannot be made.
bool CompositeBand(RenderState* state, const FrameBand& band, const FrameArea& area,
                   const SubtitleImage* images, size_t count) {
    if (!state->toBgrContext || !state->toYuvContext) return false;
    // The converters' path follows the frame's width, as for the whole frame.
    const int flags = YuvToRgbScalerFlags(state->scalerFlags, state->canvasWidth);
    state->toBgrContext = sws_getCachedContext(state->toBgrContext, band.columns, band.rows,
                                               PIX_FMT_YUV420P, band.columns, band.rows,
                                               PIX_FMT_BGR24, flags, nullptr, nullptr, nullptr);
    state->toYuvContext = sws_getCachedContext(
        state->toYuvContext, band.columns, band.rows, PIX_FMT_BGR24, band.columns, band.rows,
        PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!state->toBgrContext || !state->toYuvContext) return false;
    AVPicture yuv = PictureAt(state->bandPicture, PIX_FMT_YUV420P, band.firstColumn, band.firstRow);
    AVPicture bgr =
        PictureAt(state->workingPicture, PIX_FMT_BGR24, band.firstColumn, band.firstRow);
    if (sws_scale(state->toBgrContext, yuv.data, yuv.linesize, 0, band.rows, bgr.data,
                  bgr.linesize) < 0) {
        return false;
    }
    BlendImages(WorkingTarget(*state), area, images, count);
    return sws_scale(state->toYuvContext, bgr.data, bgr.linesize, 0, band.rows, yuv.data,
                     yuv.linesize) >= 0;
}

CoveredPixels CoveredByBlend(const RenderState& state, const FrameArea& area) {
    return CoveredPixels{state.coverMask, state.canvasWidth, state.canvasHeight, area.firstRow,
                         area.lastRow,    area.firstColumn,  area.lastColumn};
}

CompositeResult CompositeYuv420(RenderState* state, AVPicture* frame, const FrameBand& band,
                                const FrameArea& area, const SubtitleImage* images, size_t count) {
    if (!CopyPictureWindow(&state->bandPicture, *frame, PIX_FMT_YUV420P, band.firstColumn,
                           band.columns, band.firstRow, band.rows) ||
        !CompositeBand(state, band, area, images, count)) {
        return CompositeResult::kFailed;
    }
    return WriteCoveredSamples(frame, state->bandPicture, PIX_FMT_YUV420P,
                               CoveredByBlend(*state, area))
               ? CompositeResult::kDone
               : CompositeResult::kFailed;
}

// The bridge's own copy of the frame in its format and size, kept across
// frames; false when it cannot be made.
bool EnsureFrameCopy(FormatBridge* bridge, AVPixelFormat format, int width, int height) {
    if (bridge->frameCopy.data[0] && bridge->frameCopyFormat == format &&
        bridge->frameCopyWidth == width && bridge->frameCopyHeight == height) {
        return true;
    }
    avpicture_free(&bridge->frameCopy);
    if (AllocateAlignedPicture(&bridge->frameCopy, format, width, height) < 0) return false;
    bridge->frameCopyFormat = format;
    bridge->frameCopyWidth = width;
    bridge->frameCopyHeight = height;
    return true;
}

// The converters between the band of a frame in `format` and YUV 4:2:0
// (the one back only when `writeBack`). Their path follows the frame's
// width.
CompositeResult EnsureBandConverters(FormatBridge* bridge, AVPixelFormat format, int frameWidth,
                                     const FrameBand& band, bool writeBack) {
    bridge->toWorkingContext = sws_getCachedContext(
        bridge->toWorkingContext, band.columns, band.rows, format, band.columns, band.rows,
        PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!bridge->toWorkingContext) return CompositeResult::kNoWorkingConverter;
    if (!writeBack) return CompositeResult::kDone;
    bridge->fromWorkingContext = sws_getCachedContext(
        bridge->fromWorkingContext, band.columns, band.rows, PIX_FMT_YUV420P, band.columns,
        band.rows, format, YuvToRgbScalerFlags(SWS_BICUBIC, frameWidth), nullptr, nullptr, nullptr);
    return bridge->fromWorkingContext ? CompositeResult::kDone
                                      : CompositeResult::kNoReturnConverter;
}

// A frame in another format: the part with images is copied, converted
// into the renderer's YUV 4:2:0 band and composited; then converted back,
// and only the covered samples reach the frame.
CompositeResult CompositeThroughBridge(RenderState* state, FormatBridge* bridge, AVPicture* frame,
                                       AVPixelFormat format, FrameBand band, const FrameArea& area,
                                       const SubtitleImage* images, size_t count) {
    const int width = state->canvasWidth;
    // libswscale turns its output into XYZ over whole rows of the picture's
    // line size, wherever the part it wrote starts: such frames are
    // converted over their full width.
    if (format == AV_PIX_FMT_XYZ12LE || format == AV_PIX_FMT_XYZ12BE) {
        band.firstColumn = 0;
        band.columns = width;
    }
    const bool palette = format == AV_PIX_FMT_PAL8;
    if (!EnsureFrameCopy(bridge, format, width, state->canvasHeight)) {
        return CompositeResult::kFailed;
    }
    const CompositeResult converters = EnsureBandConverters(bridge, format, width, band, !palette);
    if (converters != CompositeResult::kDone) return converters;
    if (!CopyPictureWindow(&bridge->frameCopy, *frame, format, band.firstColumn, band.columns,
                           band.firstRow, band.rows)) {
        return CompositeResult::kFailed;
    }
    AVPicture copy = PictureAt(bridge->frameCopy, format, band.firstColumn, band.firstRow);
    AVPicture working =
        PictureAt(state->bandPicture, PIX_FMT_YUV420P, band.firstColumn, band.firstRow);
    if (sws_scale(bridge->toWorkingContext, copy.data, copy.linesize, 0, band.rows, working.data,
                  working.linesize) < 0 ||
        !CompositeBand(state, band, area, images, count)) {
        return CompositeResult::kFailed;
    }
    const CoveredPixels covered = CoveredByBlend(*state, area);
    if (palette) {
        return WriteCoveredPaletteIndices(frame, state->workingPicture, covered)
                   ? CompositeResult::kDone
                   : CompositeResult::kFailed;
    }
    if (sws_scale(bridge->fromWorkingContext, working.data, working.linesize, 0, band.rows,
                  copy.data, copy.linesize) < 0) {
        return CompositeResult::kFailed;
    }
    return WriteCoveredSamples(frame, bridge->frameCopy, format, covered)
               ? CompositeResult::kDone
               : CompositeResult::kFailed;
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
    image->y = height - 1 - lastRow;
    image->width = lastColumn - firstColumn + 1;
    image->height = lastRow - firstRow + 1;
    image->stride = -rowBytes;
    image->pixels = renderState.canvas + rowBytes * lastRow +
                    static_cast<ptrdiff_t>(firstColumn) * kCanvasPixelBytes;
    image->colour = RgbColour{0, 0, 0};
    image->opacity = std::min(renderState.opacity, 100);
    return true;
}

std::vector<SubtitleImage> TextImages(const RenderState& renderState) {
    std::vector<SubtitleImage> images;
    SubtitleImage canvas;
    if (!CanvasImage(renderState, &canvas)) return images;
    for (SubtitleImage box : renderState.lineBoxes) {
        box.opacity = box.opacity * canvas.opacity / 100;
        images.push_back(box);
    }
    images.push_back(canvas);
    return images;
}

void BlendCanvas(RenderState* renderState) {
    SubtitleImage image;
    if (!renderState->coverMask || !CanvasImage(*renderState, &image)) return;
    const FrameArea area =
        AreaOfImages(&image, 1, renderState->canvasWidth, renderState->canvasHeight);
    BlendImages(WorkingTarget(*renderState), area, &image, 1);
}

namespace {

CompositeResult CompositeGroup(RenderState* renderState, FormatBridge* bridge, AVPicture* frame,
                               AVPixelFormat format, const SubtitleImage* images, size_t count) {
    const int width = renderState->canvasWidth;
    const int height = renderState->canvasHeight;
    const FrameArea area = AreaOfImages(images, count, width, height);
    if (area.Empty()) return CompositeResult::kDone;
    // Alpha masks go straight into a 4:2:0 frame: the two conversions of
    // the band would cost far more than the blend itself.
    if (format == PIX_FMT_YUV420P && AllAlphaMasks(images, count)) {
        BlendMasksIntoYuv420(*frame, width, height, images, count);
        return CompositeResult::kDone;
    }
    const FrameBand band = BandToComposite(area, width, height);
    if (format == PIX_FMT_YUV420P) {
        return CompositeYuv420(renderState, frame, band, area, images, count);
    }
    if (!bridge) return CompositeResult::kFailed;
    return CompositeThroughBridge(renderState, bridge, frame, format, band, area, images, count);
}

// Images this many rows or more apart go into bands of their own: their
// bands, margins and alignment included, cannot meet.
constexpr int kGroupGap = 2 * (kFilterMargin + kRowAlign);

// The images split into groups whose rows lie apart (a sign at the top, the
// dialogue at the bottom), each group in list order, so that the rows
// between them are not converted. Empty when they form one group.
std::vector<std::vector<SubtitleImage>> RowGroups(const SubtitleImage* images, size_t count) {
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [images](size_t a, size_t b) { return images[a].y < images[b].y; });
    std::vector<int> groupOf(count, 0);
    int groups = 0;
    int64_t groupEnd = INT64_MIN;
    for (size_t i : order) {
        const int64_t top = images[i].y;
        if (i != order.front() && top > groupEnd + kGroupGap) ++groups;
        groupOf[i] = groups;
        groupEnd = std::max(groupEnd, top + std::max(images[i].height, 0));
    }
    if (groups == 0) return {};
    std::vector<std::vector<SubtitleImage>> split(static_cast<size_t>(groups) + 1);
    for (size_t i = 0; i < count; ++i) split[groupOf[i]].push_back(images[i]);
    return split;
}

}  // namespace

CompositeResult CompositeImages(RenderState* renderState, FormatBridge* bridge, AVPicture* frame,
                                AVPixelFormat format, const SubtitleImage* images, size_t count) {
    if (!renderState->coverMask || !renderState->bandPicture.data[0] ||
        !renderState->workingPicture.data[0] || count == 0) {
        return CompositeResult::kDone;
    }
    const std::vector<std::vector<SubtitleImage>> groups = RowGroups(images, count);
    if (groups.empty()) return CompositeGroup(renderState, bridge, frame, format, images, count);
    for (const std::vector<SubtitleImage>& group : groups) {
        const CompositeResult result =
            CompositeGroup(renderState, bridge, frame, format, group.data(), group.size());
        if (result != CompositeResult::kDone) return result;
    }
    return CompositeResult::kDone;
}

namespace {

// Creates the drawing surface when it is missing and, when the text or a
// style setting changed, runs `redraw` and finds the painted columns anew.
template <typename Redraw>
bool PrepareWith(RenderState* renderState, Redraw redraw) {
    if (!renderState->memoryDC || !renderState->bitmap) {
        if (!EnsureSurface(renderState)) return false;
    }
    if (!renderState->textUnchanged || renderState->styleDirty) {
        redraw();
        FindPaintedColumns(renderState);
    }
    return true;
}

}  // namespace

bool PrepareCanvas(RenderState* renderState, const void* text, bool isWide) {
    return PrepareWith(renderState, [&] { RedrawText(renderState, text, isWide); });
}

bool PrepareCueCanvas(RenderState* renderState, const std::vector<CueToDraw>& cues) {
    return PrepareWith(renderState, [&] { RedrawCues(renderState, cues); });
}

bool CompositeCanvas(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2]) {
    AttachFrame(renderState, planes, lineSizes);
    const std::vector<SubtitleImage> images = TextImages(*renderState);
    if (images.empty()) return true;  // nothing to blend
    return CompositeImages(renderState, nullptr, &renderState->framePicture, PIX_FMT_YUV420P,
                           images.data(), images.size()) == CompositeResult::kDone;
}

bool RenderFrame(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2],
                 const void* text, bool isWide) {
    if (!renderState || !renderState->enabled) return false;
    if (!PrepareCanvas(renderState, text, isWide)) return false;
    return CompositeCanvas(renderState, planes, lineSizes);
}
