/*
 * Carries an instance from its options to blended frames. HookConfigure makes a zeroed context,
 * copies the options into it, then sets up the overlay and the compositor. HookProcess works out
 * how the frame is to be composited, asks the look for images and has the compositor blend them,
 * and HookRelease takes everything down. The context pointer is what links the three calls.
 * HookConfigure returns 0 whether or not the set-up worked, so a host cannot tell from the result
 * that frames will pass without subtitles.
 */
#include "hook/hook.h"

#include <cstdio>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "hook/frame_coding.h"
#include "hook/hook_context.h"
#include "hook/options.h"
#include "hook/overlay.h"
#include "hook/styled_source.h"
#include "render/compositor.h"
#include "render/frame_compositor.h"
#include "render/render_state.h"
#include "render/subtitle_look.h"

namespace {

// Strings are taken over as pointers, which is enough because the option parser keeps its copies
// for the life of the process. The matrix and range stay plain numbers here and are decoded for
// each frame.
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
    context->cuesApart = options.apart != 0;
    context->timeMapping = MakeCueTimeMapping(options.shift, options.fpsfrom, options.fpsto);
    context->frameMatrix = options.matrix;
    context->frameRange = options.range;
}

void LogToWorkingFailure() {
    av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the toRGB conversion context\n");
}

void LogFromWorkingFailure() {
    av_log(nullptr, AV_LOG_PANIC, "Cannot initialize the fromRGB conversion context\n");
}

// Logs a converter that a composite could not make.
void LogCompositeResult(CompositeResult result) {
    // kFailed passes without a message; only the two converter failures are logged.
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

// How the frame is composited; none, after saying so, when it is in a
// format that the way through the working copy cannot convert. Numbers
// libswscale does not know take the path of a converter that cannot be made.
std::optional<CompositeTarget> TargetOfFrame(const HookContext& context, int pixelFormat, int width,
                                             int height) {
    // The range is checked before the cast, so the libav lookups below see only numbers inside the
    // enum.
    if (pixelFormat < 0 || pixelFormat >= AV_PIX_FMT_NB) {
        LogToWorkingFailure();
        return std::nullopt;
    }
    const auto format = static_cast<AVPixelFormat>(pixelFormat);
    const CompositeTarget target =
        TargetFor(format, width, height, FrameCodingOf(context.frameMatrix, context.frameRange));
    // These targets skip the libswscale checks below, so a format it cannot convert still passes
    // when its target is straight.
    if (target.straight || format == PIX_FMT_YUV420P) return target;
    if (!av_pix_fmt_desc_get(format) || !sws_isSupportedInput(format)) {
        LogToWorkingFailure();
        return std::nullopt;
    }
    // PAL8 goes on even where libswscale cannot write it; other formats without output support end
    // here, before the look is asked for images.
    if (!sws_isSupportedOutput(format) && format != AV_PIX_FMT_PAL8) {
        LogFromWorkingFailure();
        return std::nullopt;
    }
    return target;
}

}  // namespace

int HookConfigure(void** ctx, int argc, char* argv[]) {
    if (ctx) *ctx = nullptr;
    GivenPluginOptions given;
    // Parsing comes before the null check of ctx, so the process-wide values change even when no
    // instance is made.
    const PluginOptionValues options = ParseOptionValues(argc, argv, &given);
    std::fprintf(stderr, "Called with argc=%d\n", argc);
    // Without a place to store it, an instance could never be released.
    if (!ctx) return 0;
    // The zeroed memory takes the place of a constructor: pointers not yet set are null, which the
    // checks in HookProcess rely on. The host gets the pointer before the steps that may throw, so
    // a half-built instance can still be passed to Release.
    auto* context = static_cast<HookContext*>(av_mallocz(sizeof(HookContext)));
    *ctx = context;
    if (!context) return 0;
    CopyOptionValues(context, options);
    OverlaySetup(context, options, ExplicitLook(options, given));
    // Without a compositor frames pass without subtitles.
    context->compositor = CreateCompositor(context->width, context->height);
    // Lending needs both sides, so it has to follow the overlay set-up and the making of the
    // compositor.
    if (context->compositor && context->renderState && context->renderState->enabled) {
        LendRenderStateWorkingCopy(context->compositor, context->renderState);
    }
    return 0;
}

// The look's images for the frame, then the compositor's blend of them.
void HookProcess(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                 int64_t pts) {
    auto* context = static_cast<HookContext*>(ctx);
    if (!context || !picture || width <= 0 || height <= 0) return;
    // This comes before the look is checked, so a format that cannot be converted is logged even
    // for frames that would show no subtitle.
    const std::optional<CompositeTarget> target =
        TargetOfFrame(*context, pixelFormat, width, height);
    if (!target || !context->look || !context->compositor) return;
    // A pts of 1234567 microseconds asks the look for 1234 ms, and one of -500 for 0 ms.
    const std::vector<SubtitleImage>* images =
        context->look->ImagesAt(MediaTimeFromPts(pts), LookFrame{width, height, target->coding});
    if (!images || images->empty()) return;
    LogCompositeResult(
        CompositeImages(context->compositor, picture, *target, images->data(), images->size()));
}

void HookRelease(void* ctx) {
    auto* context = static_cast<HookContext*>(ctx);
    if (!context) return;
    OverlayTeardown(context);
    DestroyCompositor(context->compositor);
    // av_free matches av_mallocz and runs no destructors, so whatever the context owns has to be
    // released before this.
    av_free(context);
}
