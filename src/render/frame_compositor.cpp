#include "render/frame_compositor.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/picture.h"
#include "platform/scaler_flags.h"
#include "render/covered_samples.h"
#include "render/image_blend.h"
#include "render/palette_write.h"
#include "render/straight_blend.h"

namespace {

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

BlendTarget WorkingTarget(const Compositor& compositor) {
    return BlendTarget{compositor.workingPicture, compositor.coverMask, compositor.width,
                       compositor.height};
}

// The working copy's buffers, made at first need unless lent; false when
// they cannot be had.
bool EnsureWorkingCopy(Compositor* compositor) {
    if (!compositor->bandPicture.data[0] &&
        AllocateAlignedPicture(&compositor->bandPicture, PIX_FMT_YUV420P, compositor->width,
                               compositor->height) < 0) {
        return false;
    }
    if (compositor->workingPicture != &compositor->ownWorkingPicture ||
        compositor->ownWorkingPicture.data[0]) {
        return compositor->workingPicture->data[0] != nullptr;
    }
    return avpicture_alloc(&compositor->ownWorkingPicture, PIX_FMT_BGR24, compositor->width,
                           compositor->height) >= 0;
}

// The band's pixels of `bandPicture` hold the frame's: converts them into
// the working copy, blends the images and converts them back into
// `bandPicture`. False, leaving the band's pixels, when a converter cannot
// be made.
bool CompositeBand(Compositor* compositor, const FrameBand& band, const FrameArea& area,
                   const SubtitleImage* images, size_t count) {
    SwsContext*& toBgr = *compositor->toBgrContext;
    SwsContext*& toYuv = *compositor->toYuvContext;
    // A lender's converters that could not be made stay missing.
    if (compositor->toBgrContext != &compositor->ownToBgrContext && (!toBgr || !toYuv)) {
        return false;
    }
    // The converters' path follows the frame's width, as for the whole frame.
    const int flags = YuvToRgbScalerFlags(SWS_BICUBIC, compositor->width);
    toBgr = sws_getCachedContext(toBgr, band.columns, band.rows, PIX_FMT_YUV420P, band.columns,
                                 band.rows, PIX_FMT_BGR24, flags, nullptr, nullptr, nullptr);
    toYuv =
        sws_getCachedContext(toYuv, band.columns, band.rows, PIX_FMT_BGR24, band.columns, band.rows,
                             PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!toBgr || !toYuv) return false;
    AVPicture yuv =
        PictureAt(compositor->bandPicture, PIX_FMT_YUV420P, band.firstColumn, band.firstRow);
    AVPicture bgr =
        PictureAt(*compositor->workingPicture, PIX_FMT_BGR24, band.firstColumn, band.firstRow);
    if (sws_scale(toBgr, yuv.data, yuv.linesize, 0, band.rows, bgr.data, bgr.linesize) < 0) {
        return false;
    }
    BlendImages(WorkingTarget(*compositor), area, images, count);
    return sws_scale(toYuv, bgr.data, bgr.linesize, 0, band.rows, yuv.data, yuv.linesize) >= 0;
}

CoveredPixels CoveredByBlend(const Compositor& compositor, const FrameArea& area) {
    return CoveredPixels{compositor.coverMask, compositor.width, compositor.height, area.firstRow,
                         area.lastRow,         area.firstColumn, area.lastColumn};
}

CompositeResult CompositeYuv420(Compositor* compositor, AVPicture* frame, const FrameBand& band,
                                const FrameArea& area, const SubtitleImage* images, size_t count) {
    if (!CopyPictureWindow(&compositor->bandPicture, *frame, PIX_FMT_YUV420P, band.firstColumn,
                           band.columns, band.firstRow, band.rows) ||
        !CompositeBand(compositor, band, area, images, count)) {
        return CompositeResult::kFailed;
    }
    return WriteCoveredSamples(frame, compositor->bandPicture, PIX_FMT_YUV420P,
                               CoveredByBlend(*compositor, area))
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
// into the YUV 4:2:0 band and composited; then converted back, and only
// the covered samples reach the frame.
CompositeResult CompositeThroughBridge(Compositor* compositor, AVPicture* frame,
                                       AVPixelFormat format, FrameBand band, const FrameArea& area,
                                       const SubtitleImage* images, size_t count) {
    FormatBridge* bridge = &compositor->bridge;
    const int width = compositor->width;
    // libswscale turns its output into XYZ over whole rows of the picture's
    // line size, wherever the part it wrote starts: such frames are
    // converted over their full width.
    if (format == AV_PIX_FMT_XYZ12LE || format == AV_PIX_FMT_XYZ12BE) {
        band.firstColumn = 0;
        band.columns = width;
    }
    const bool palette = format == AV_PIX_FMT_PAL8;
    if (!EnsureFrameCopy(bridge, format, width, compositor->height)) {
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
        PictureAt(compositor->bandPicture, PIX_FMT_YUV420P, band.firstColumn, band.firstRow);
    if (sws_scale(bridge->toWorkingContext, copy.data, copy.linesize, 0, band.rows, working.data,
                  working.linesize) < 0 ||
        !CompositeBand(compositor, band, area, images, count)) {
        return CompositeResult::kFailed;
    }
    const CoveredPixels covered = CoveredByBlend(*compositor, area);
    if (palette) {
        return WriteCoveredPaletteIndices(frame, *compositor->workingPicture, covered)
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

CompositeResult CompositeGroup(Compositor* compositor, AVPicture* frame,
                               const CompositeTarget& target, const SubtitleImage* images,
                               size_t count) {
    const int width = compositor->width;
    const int height = compositor->height;
    if (target.straight) {
        BlendStraight(StraightTarget{frame, target.format, target.coding, width, height,
                                     compositor->coverMask, &compositor->pixelChroma},
                      images, count);
        return CompositeResult::kDone;
    }
    const FrameArea area = AreaOfImages(images, count, width, height);
    if (area.Empty()) return CompositeResult::kDone;
    const AVPixelFormat format = target.format;
    // Alpha masks go straight into a 4:2:0 frame: the two conversions of
    // the band would cost far more than the blend itself.
    if (format == PIX_FMT_YUV420P && AllAlphaMasks(images, count)) {
        BlendMasksIntoYuv420(*frame, width, height, images, count);
        return CompositeResult::kDone;
    }
    if (!EnsureWorkingCopy(compositor)) return CompositeResult::kFailed;
    const FrameBand band = BandToComposite(area, width, height);
    if (format == PIX_FMT_YUV420P) {
        return CompositeYuv420(compositor, frame, band, area, images, count);
    }
    return CompositeThroughBridge(compositor, frame, format, band, area, images, count);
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

// The formats whose Y'CbCr is full range by their name (JPEG's).
bool IsFullRangeFormat(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return false;
    }
}

bool IsRgbFormat(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

}  // namespace

Compositor* CreateCompositor(int width, int height) {
    if (width <= 0 || height <= 0 || width > INT_MAX / height) return nullptr;
    std::unique_ptr<Compositor, decltype(&DestroyCompositor)> compositor(
        new (std::nothrow) Compositor{}, &DestroyCompositor);
    if (!compositor) return nullptr;
    compositor->width = width;
    compositor->height = height;
    compositor->workingPicture = &compositor->ownWorkingPicture;
    compositor->toBgrContext = &compositor->ownToBgrContext;
    compositor->toYuvContext = &compositor->ownToYuvContext;
    compositor->coverMask =
        static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(width) * static_cast<size_t>(height)));
    if (!compositor->coverMask) return nullptr;
    return compositor.release();
}

void DestroyCompositor(Compositor* compositor) {
    if (!compositor) return;
    FreeFormatBridge(&compositor->bridge);
    avpicture_free(&compositor->ownWorkingPicture);
    sws_freeContext(compositor->ownToBgrContext);
    sws_freeContext(compositor->ownToYuvContext);
    avpicture_free(&compositor->bandPicture);
    av_free(compositor->coverMask);
    delete compositor;
}

void LendWorkingCopy(Compositor* compositor, AVPicture* picture, SwsContext** toBgrContext,
                     SwsContext** toYuvContext) {
    compositor->workingPicture = picture;
    compositor->toBgrContext = toBgrContext;
    compositor->toYuvContext = toYuvContext;
}

CompositeTarget TargetFor(AVPixelFormat format, int width, int height,
                          const std::optional<ColourCoding>& frameCoding) {
    CompositeTarget target{format, width, height, false, kWorkingCoding};
    if (frameCoding && BlendsStraight(format)) {
        target.straight = true;
        target.coding = *frameCoding;
        target.coding.fullRange = target.coding.fullRange || IsFullRangeFormat(format);
    }
    target.coding.rgb = IsRgbFormat(format);
    return target;
}

CompositeResult CompositeImages(Compositor* compositor, AVPicture* frame,
                                const CompositeTarget& target, const SubtitleImage* images,
                                size_t count) {
    if (count == 0 || target.width != compositor->width || target.height != compositor->height) {
        return CompositeResult::kDone;
    }
    const std::vector<std::vector<SubtitleImage>> groups = RowGroups(images, count);
    if (groups.empty()) return CompositeGroup(compositor, frame, target, images, count);
    for (const std::vector<SubtitleImage>& group : groups) {
        const CompositeResult result =
            CompositeGroup(compositor, frame, target, group.data(), group.size());
        if (result != CompositeResult::kDone) return result;
    }
    return CompositeResult::kDone;
}
