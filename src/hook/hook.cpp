#include "hook/hook.h"

#include <cstdio>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "hook/hook_context.h"
#include "hook/options.h"
#include "hook/overlay.h"
#include "platform/scaler_flags.h"
#include "render/compositor.h"
#include "render/palette_write.h"
#include "render/render_state.h"

namespace {

void CopyOptionValues(HookContext* context, const PluginOptionValues& options) {
    context->width = options.width;
    context->height = options.height;
    context->filePath = options.file;
    context->alpha = options.alpha;
    context->outlineRed = options.lr;
    context->outlineGreen = options.lg;
    context->outlineBlue = options.lb;
    context->fontRed = options.fr;
    context->fontGreen = options.fg;
    context->fontBlue = options.fb;
    context->textBottom = options.fy;
    context->outlineWidth = options.lwidth;
    context->lineSpacing = options.fe;
}

void LogToWorkingFailure() {
    av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the toRGB conversion context\n");
}

void LogFromWorkingFailure() {
    av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the fromRGB conversion context\n");
}

// The hook's own copy of the frame in its format and size, kept across
// frames; false when it cannot be made.
bool EnsureFrameCopy(HookContext* context, AVPixelFormat format, int width, int height) {
    if (context->frameCopy.data[0] && context->frameCopyFormat == format &&
        context->frameCopyWidth == width && context->frameCopyHeight == height) {
        return true;
    }
    avpicture_free(&context->frameCopy);
    if (AllocateAlignedPicture(&context->frameCopy, format, width, height) < 0) return false;
    context->frameCopyFormat = format;
    context->frameCopyWidth = width;
    context->frameCopyHeight = height;
    return true;
}

// The converters between the band of a frame in `format` and YUV 4:2:0
// (the one back only when `writeBack`), each logged when it cannot be made.
// Their path follows the frame's width.
bool EnsureBandConverters(HookContext* context, AVPixelFormat format, int frameWidth,
                          const FrameBand& band, bool writeBack) {
    context->toWorkingContext = sws_getCachedContext(
        context->toWorkingContext, band.columns, band.rows, format, band.columns, band.rows,
        PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context->toWorkingContext) {
        LogToWorkingFailure();
        return false;
    }
    if (!writeBack) return true;
    context->fromWorkingContext = sws_getCachedContext(
        context->fromWorkingContext, band.columns, band.rows, PIX_FMT_YUV420P, band.columns,
        band.rows, format, YuvToRgbScalerFlags(SWS_BICUBIC, frameWidth), nullptr, nullptr, nullptr);
    if (!context->fromWorkingContext) {
        LogFromWorkingFailure();
        return false;
    }
    return true;
}

// Draws the prepared canvas into a frame in another format than YUV 4:2:0:
// the part with text is copied, converted into the renderer's YUV 4:2:0
// band and composited; then converted back, and only the covered samples
// reach the frame. A palettised frame, which libswscale cannot write, gets
// for each covered pixel the palette entry nearest to its composited colour
// instead.
void DrawThroughWorkingFormat(HookContext* context, AVPicture* picture, AVPixelFormat format,
                              int width, int height) {
    RenderState* state = context->renderState;
    FrameBand band = BandToComposite(*state);
    if (band.Empty()) return;
    // libswscale turns its output into XYZ over whole rows of the picture's
    // line size, wherever the part it wrote starts: such frames are
    // converted over their full width.
    if (format == AV_PIX_FMT_XYZ12LE || format == AV_PIX_FMT_XYZ12BE) {
        band.firstColumn = 0;
        band.columns = width;
    }
    const bool palette = format == AV_PIX_FMT_PAL8;
    if (!EnsureFrameCopy(context, format, width, height)) return;
    if (!EnsureBandConverters(context, format, width, band, !palette)) return;
    if (!CopyPictureWindow(&context->frameCopy, *picture, format, band.firstColumn, band.columns,
                           band.firstRow, band.rows)) {
        return;
    }
    AVPicture copy = PictureAt(context->frameCopy, format, band.firstColumn, band.firstRow);
    AVPicture working =
        PictureAt(state->bandPicture, PIX_FMT_YUV420P, band.firstColumn, band.firstRow);
    if (sws_scale(context->toWorkingContext, copy.data, copy.linesize, 0, band.rows, working.data,
                  working.linesize) < 0 ||
        !CompositeBand(state, band)) {
        return;
    }
    if (palette) {
        WriteCoveredPaletteIndices(picture, state->workingPicture, CoveredByBlend(*state));
        return;
    }
    if (sws_scale(context->fromWorkingContext, working.data, working.linesize, 0, band.rows,
                  copy.data, copy.linesize) < 0) {
        return;
    }
    WriteCoveredSamples(picture, context->frameCopy, format, CoveredByBlend(*state));
}

// The frame is written only once everything is drawn, so a failed overlay
// step leaves it as it came.
void RunOverlay(HookContext* context, AVPicture* picture, int width, int height, int64_t pts) {
    uint8_t* const planes[3] = {picture->data[0], picture->data[1], picture->data[2]};
    const int lineSizes[2] = {picture->linesize[0], picture->linesize[1]};
    OverlayStep(context, planes, lineSizes, width, height, MediaTimeFromPts(pts));
}

}  // namespace

int HookConfigure(void** ctx, int argc, char* argv[]) {
    if (ctx) *ctx = nullptr;
    const PluginOptionValues options = ParseOptionValues(argc, argv);
    std::fprintf(stderr, "Called with argc=%d\n", argc);
    // Without a place to store it, an instance could never be released.
    if (!ctx) return 0;
    auto* context = static_cast<HookContext*>(av_mallocz(sizeof(HookContext)));
    *ctx = context;
    if (!context) return 0;
    CopyOptionValues(context, options);
    OverlaySetup(context, options);
    return 0;
}

void HookProcess(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                 int64_t pts) {
    auto* context = static_cast<HookContext*>(ctx);
    if (!context || !picture || width <= 0 || height <= 0) return;
    if (pixelFormat == PIX_FMT_YUV420P) {
        RunOverlay(context, picture, width, height, pts);
        return;
    }
    // Numbers libswscale does not know, and formats it cannot read, take the
    // path of a converter that cannot be made.
    if (pixelFormat < 0 || pixelFormat >= AV_PIX_FMT_NB) {
        LogToWorkingFailure();
        return;
    }
    const auto format = static_cast<AVPixelFormat>(pixelFormat);
    if (!av_pix_fmt_desc_get(format) || !sws_isSupportedInput(format)) {
        LogToWorkingFailure();
        return;
    }
    bool ready = false;
    const bool prepared = OverlayPrepare(context, width, height, MediaTimeFromPts(pts), &ready);
    if (!sws_isSupportedOutput(format) && format != AV_PIX_FMT_PAL8) {
        LogFromWorkingFailure();
        return;
    }
    if (prepared && ready) DrawThroughWorkingFormat(context, picture, format, width, height);
}

void HookRelease(void* ctx) {
    auto* context = static_cast<HookContext*>(ctx);
    if (!context) return;
    OverlayTeardown(context);
    sws_freeContext(context->toWorkingContext);
    sws_freeContext(context->fromWorkingContext);
    avpicture_free(&context->frameCopy);
    av_free(context);
}
