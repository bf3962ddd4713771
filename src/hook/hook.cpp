#include "hook/hook.h"

#include <cstdio>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "hook/bitmap_overlay.h"
#include "hook/hook_context.h"
#include "hook/options.h"
#include "hook/overlay.h"
#include "hook/styled_source.h"
#include "render/compositor.h"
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
    context->wrapMargin = options.margin;
    context->box = options.box;
    context->quiet = options.quiet != 0;
    context->whiteLevel = options.white;
    context->timeMapping = MakeCueTimeMapping(options.shift, options.fpsfrom, options.fpsto);
}

void LogToWorkingFailure() {
    av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the toRGB conversion context\n");
}

void LogFromWorkingFailure() {
    av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the fromRGB conversion context\n");
}

// Logs a converter that a composite could not make.
void LogCompositeResult(CompositeResult result) {
    switch (result) {
        case CompositeResult::kNoWorkingConverter:
            LogToWorkingFailure();
            break;
        case CompositeResult::kNoReturnConverter:
            LogFromWorkingFailure();
            break;
        case CompositeResult::kDone:
        case CompositeResult::kFailed:
            break;
    }
}

// Draws the prepared canvas into a frame in another format than YUV 4:2:0.
void DrawThroughWorkingFormat(HookContext* context, AVPicture* picture, AVPixelFormat format) {
    const std::vector<SubtitleImage> images = TextImages(*context->renderState);
    if (images.empty()) return;
    LogCompositeResult(CompositeImages(context->renderState, &context->formatBridge, picture,
                                       format, images.data(), images.size()));
}

// Styled mode: the styled renderer's images for the frame's time, in any
// format the compositor takes.
void RunStyled(HookContext* context, AVPicture* picture, AVPixelFormat format, int width,
               int height, int64_t pts) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const bool rgb = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const std::vector<SubtitleImage>* images = nullptr;
    if (OverlayStyledImages(context, width, height, MediaTimeFromPts(pts), rgb, &images) &&
        images) {
        LogCompositeResult(CompositeImages(context->renderState, &context->formatBridge, picture,
                                           format, images->data(), images->size()));
    }
}

// The frame is written only once everything is drawn, so a failed overlay
// step leaves it as it came; Process has no result to report it by.
void RunOverlay(HookContext* context, AVPicture* picture, int width, int height, int64_t pts) {
    uint8_t* const planes[3] = {picture->data[0], picture->data[1], picture->data[2]};
    const int lineSizes[2] = {picture->linesize[0], picture->linesize[1]};
    static_cast<void>(
        OverlayStep(context, planes, lineSizes, width, height, MediaTimeFromPts(pts)));
}

}  // namespace

int HookConfigure(void** ctx, int argc, char* argv[]) {
    if (ctx) *ctx = nullptr;
    GivenPluginOptions given;
    const PluginOptionValues options = ParseOptionValues(argc, argv, &given);
    std::fprintf(stderr, "Called with argc=%d\n", argc);
    // Without a place to store it, an instance could never be released.
    if (!ctx) return 0;
    auto* context = static_cast<HookContext*>(av_mallocz(sizeof(HookContext)));
    *ctx = context;
    if (!context) return 0;
    CopyOptionValues(context, options);
    OverlaySetup(context, options, ExplicitLook(options, given));
    return 0;
}

void HookProcess(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                 int64_t pts) {
    auto* context = static_cast<HookContext*>(ctx);
    if (!context || !picture || width <= 0 || height <= 0) return;
    if (pixelFormat == PIX_FMT_YUV420P && !context->bitmapOverlay && !context->styledRenderer) {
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
    if (context->bitmapOverlay || context->styledRenderer) {
        if (!sws_isSupportedOutput(format) && format != AV_PIX_FMT_PAL8) {
            LogFromWorkingFailure();
            return;
        }
        if (context->styledRenderer) {
            RunStyled(context, picture, format, width, height, pts);
            return;
        }
        LogCompositeResult(
            DrawBitmapOverlay(context, picture, format, width, height, MediaTimeFromPts(pts)));
        return;
    }
    bool ready = false;
    const bool prepared = OverlayPrepare(context, width, height, MediaTimeFromPts(pts), &ready);
    if (!sws_isSupportedOutput(format) && format != AV_PIX_FMT_PAL8) {
        LogFromWorkingFailure();
        return;
    }
    if (prepared && ready) DrawThroughWorkingFormat(context, picture, format);
}

void HookRelease(void* ctx) {
    auto* context = static_cast<HookContext*>(ctx);
    if (!context) return;
    OverlayTeardown(context);
    FreeFormatBridge(&context->formatBridge);
    av_free(context);
}
