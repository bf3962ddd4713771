#include "hook/hook.h"

#include <cstdio>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "hook/hook_context.h"
#include "hook/options.h"
#include "hook/overlay.h"
#include "platform/scaler_flags.h"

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

// Brings a frame in another pixel format into a temporary YUV 4:2:0 picture.
// Returns the temporary buffer (owned by the caller) or null when the frame
// must be left as it is.
uint8_t* ConvertToWorking(HookContext* context, const AVPicture* picture, AVPixelFormat pixelFormat,
                          int width, int height, AVPicture* working) {
    int size = avpicture_get_size(PIX_FMT_YUV420P, width, height);
    if (size < 0) return nullptr;
    auto* buffer = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(size) + kPicturePadding));
    if (!buffer) return nullptr;
    if (avpicture_fill(working, buffer, PIX_FMT_YUV420P, width, height) < 0) {
        av_free(buffer);
        return nullptr;
    }
    context->toWorkingContext =
        sws_getCachedContext(context->toWorkingContext, width, height, pixelFormat, width, height,
                             PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context->toWorkingContext) {
        av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the toRGB conversion context\n");
        av_free(buffer);
        return nullptr;
    }
    sws_scale(context->toWorkingContext, picture->data, picture->linesize, 0, height, working->data,
              working->linesize);
    return buffer;
}

void ConvertFromWorking(HookContext* context, const AVPicture* working, AVPicture* picture,
                        AVPixelFormat pixelFormat, int width, int height) {
    context->fromWorkingContext = sws_getCachedContext(
        context->fromWorkingContext, width, height, PIX_FMT_YUV420P, width, height, pixelFormat,
        YuvToRgbScalerFlags(SWS_BICUBIC, width), nullptr, nullptr, nullptr);
    if (!context->fromWorkingContext) {
        av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the fromRGB conversion context\n");
        return;
    }
    sws_scale(context->fromWorkingContext, working->data, working->linesize, 0, height,
              picture->data, picture->linesize);
}

bool RunOverlay(HookContext* context, AVPicture* working, int width, int height, int64_t pts) {
    uint8_t* const planes[3] = {working->data[0], working->data[1], working->data[2]};
    const int lineSizes[2] = {working->linesize[0], working->linesize[1]};
    return OverlayStep(context, planes, lineSizes, width, height, MediaTimeFromPts(pts));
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
    const auto format = static_cast<AVPixelFormat>(pixelFormat);
    if (format == PIX_FMT_YUV420P) {
        RunOverlay(context, picture, width, height, pts);
        return;
    }
    AVPicture working;
    uint8_t* buffer = ConvertToWorking(context, picture, format, width, height, &working);
    if (!buffer) return;
    // A failed overlay step leaves the frame as it came.
    if (RunOverlay(context, &working, width, height, pts)) {
        ConvertFromWorking(context, &working, picture, format, width, height);
    }
    av_free(buffer);
}

void HookRelease(void* ctx) {
    auto* context = static_cast<HookContext*>(ctx);
    if (!context) return;
    OverlayTeardown(context);
    sws_freeContext(context->toWorkingContext);
    sws_freeContext(context->fromWorkingContext);
    av_free(context);
}
