#include "hook/overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "hook/bitmap_look.h"
#include "hook/bitmap_overlay.h"
#include "hook/hook_context.h"
#include "hook/media_track.h"
#include "hook/options.h"
#include "hook/plain_look.h"
#include "hook/styled_look.h"
#include "hook/styled_source.h"
#include "platform/colour_text.h"
#include "render/compositor.h"
#include "render/cue_to_draw.h"
#include "render/font_spec.h"
#include "render/overlay_font.h"
#include "render/render_state.h"
#include "styled/styled_renderer.h"
#include "subtitle/xc_video_sub_title.h"

namespace {
constexpr uint8_t kDefaultCharSet = 1;    // DEFAULT_CHARSET
constexpr uint8_t kClipStrokePrecis = 2;  // CLIP_STROKE_PRECIS
constexpr uint8_t kClearTypeNatural = 6;  // CLEARTYPE_NATURAL_QUALITY

FontSpec FontSpecFromOptions(const PluginOptionValues& options) {
    FontSpec font;
    std::memset(&font, 0, sizeof(font));
    font.height = options.fh;
    font.weight = options.fw;
    font.italic = static_cast<uint8_t>(options.italic & 0xFF);
    font.charSet = kDefaultCharSet;
    font.clipPrecision = kClipStrokePrecis;
    font.quality = kClearTypeNatural;
    if (options.fn) std::strncpy(font.faceName, options.fn, sizeof(font.faceName) - 1);
    return font;
}

RgbColour LowBytes(int32_t red, int32_t green, int32_t blue) {
    return RgbColour{static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(green & 0xFF),
                     static_cast<uint8_t>(blue & 0xFF)};
}

// A box colour that cannot be read draws no box, as other option values
// that make no sense draw nothing.
void ApplyBox(const char* box, RenderState* state) {
    COLORREF colour = 0;
    int opacity = 0;
    if (!box || !ParseColourWithOpacity(box, &colour, &opacity)) return;
    state->boxColour = ColourOfColourRef(colour);
    state->boxOpacity = opacity;
}

// Every setting applied here marks the style dirty, so the first frame draws.
void ApplyStyle(HookContext* context, RenderState* state, const FontSpec& fontSpec) {
    state->styleDirty = true;
    if (context->alpha >= 0 && context->alpha <= 100) state->opacity = 100 - context->alpha;
    state->textColour = AtLevel(LowBytes(context->fontRed, context->fontGreen, context->fontBlue),
                                context->whiteLevel);
    state->outlineColour =
        LowBytes(context->outlineRed, context->outlineGreen, context->outlineBlue);
    if (context->textBottom >= 0 && state->surfaceHeight > 0) {
        state->textBottom = context->textBottom;
    }
    // A font that cannot be made leaves none: the text is then drawn in the
    // drawing surface's default one.
    static_cast<void>(CreateOverlayFont(state, &fontSpec));
    if (context->outlineWidth >= 0) state->outlineWidth = context->outlineWidth;
    state->lineSpacing =
        context->lineSpacing > 0 ? std::min(context->lineSpacing, state->canvasHeight) : 0;
    state->wrapMargin = std::max(context->wrapMargin, 0);
    ApplyBox(context->box, state);
}

// The answer for `time` in the file's encoding, compared with and stored as
// the last text; null when the lookup has none.
template <typename Text, typename Char>
const Char* TakeAnswer(const Char* answer, Text& lastText, RenderState* state) {
    if (!answer) return nullptr;
    state->textUnchanged = lastText.Equals(answer);
    lastText.Assign(answer);
    return lastText.CStr();
}

// The answer just taken, as it is drawn: decoded to UTF-16 in its file's
// code page, SRT markup removed. Made again whenever the renderer will
// redraw, also after a failed drawing left it unfinished.
const char16_t* DrawnAnswer(HookContext* context, RenderState* state) {
    xcVideoSubTitle& source = *context->subtitleSource;
    const char16_t* text = source.TextToDraw(!state->textUnchanged || state->styleDirty);
    state->markup = &source.MarkupToDraw();
    return text;
}

// -file: with -track, a file of another name than .srt, .ssa or .ass is
// read as a media file; everything else goes to the manager as ever.
void LoadSubtitleFile(HookContext* context, const PluginOptionValues& options) {
    if (!context->filePath) return;
    xcSubtitleManager& manager = context->subtitleSource->manager;
    if (!ReadsMediaTrack(context->filePath, options.track)) {
        manager.Load(context->filePath);
        return;
    }
    context->mediaTrack = LoadMediaTrack(context->filePath, options.track, manager);
    if (!context->mediaTrack) return;
    const LoadedTrack& loaded = *context->mediaTrack->loaded;
    if (const ImageTimeline* images = loaded.source->GetImages())
        SetUpBitmapOverlay(context, images, loaded.track.isForced, options);
}

void SetUpOverlay(HookContext* context, const PluginOptionValues& options) {
    context->subtitleSource = new (std::nothrow) xcVideoSubTitle();
    if (!context->subtitleSource) return;
    context->renderState = CreateRenderState(context->width, context->height);
    RenderState* state = context->renderState;
    if (!state) return;
    FontSpec fontSpec = FontSpecFromOptions(options);
    if (context->fontRed == 255 && context->fontGreen == 255 && context->fontBlue == 255)
        context->fontBlue = 254;
    LoadSubtitleFile(context, options);
    ApplyStyle(context, state, fontSpec);
}

// The warnings the styled renderers gave. A host runs several instances on
// one file (one per thread), which meet the same missing fonts: each
// warning is printed once per process.
struct PrintedWarnings {
    std::mutex lock;
    std::set<std::string> printed;
};

void PrintWarning(const std::string& message) {
    static PrintedWarnings warnings;
    std::lock_guard<std::mutex> guard(warnings.lock);
    if (!warnings.printed.insert(message).second) return;
    std::fprintf(stderr, "subburn: warning: %s\n", message.c_str());
}

// The width over height of a frame pixel as "N:D" gives it; 0 (square, as
// libass then assumes) for none or a ratio that is not positive.
double PixelAspect(const char* ratio) {
    long num = 0, den = 0;
    if (!ratio || std::sscanf(ratio, "%ld:%ld", &num, &den) != 2 || num <= 0 || den <= 0) return 0;
    return static_cast<double>(num) / static_cast<double>(den);
}

// In styled mode an ASS/SSA file is drawn by the styled renderer; a file
// it cannot read is drawn in the plain look.
void SetUpStyled(HookContext* context, const PluginOptionValues& options,
                 const LookOverride& look) {
    if (!options.styled || !context->subtitleSource || !context->filePath) return;
    const xcSubtitleManager& manager = context->subtitleSource->manager;
    const int32_t format = manager.ActiveFormat();
    if (format != FORMAT_ASS && format != FORMAT_ASS_U) return;
    StyledScript script;
    const bool read = context->mediaTrack
                          ? TrackStyledScript(*context->mediaTrack->loaded, manager, &script)
                          : ReadStyledScript(context->filePath, manager, &script);
    if (!read) return;
    StyledSettings settings;
    settings.frameWidth = context->width;
    settings.frameHeight = context->height;
    if (options.fontsdir) settings.fontsDir = options.fontsdir;
    settings.pixelAspect = PixelAspect(options.sar);
    settings.look = look;
    settings.whiteLevel = context->whiteLevel;
    context->styledRenderer =
        StyledRenderer::Create(script, settings,
                               options.quiet ? FontWarnings::Sink() : PrintWarning)
            .release();
}

// The answer for the frame's time, compared with the last one and stored,
// as it is drawn; null when the lookup has none. The frame shows the file
// time that the -shift and -fpsfrom/-fpsto mapping gives. An entry is drawn up to,
// not including, its end, so a cue that follows another at once never
// shares a frame with it.
const char16_t* TakeDrawnAnswer(HookContext* context, RenderState* state) {
    xcSubtitleManager& manager = context->subtitleSource->manager;
    if (!manager.IsLoaded()) return nullptr;
    xcVideoSubTitle& source = *context->subtitleSource;
    const int64_t time = context->timeMapping.FileTime(state->time);
    const bool answered =
        manager.isUtf16
            ? TakeAnswer(manager.GetShownTextW(time), source.lastTextW, state) != nullptr
            : TakeAnswer(manager.GetShownText(time), source.lastText, state) != nullptr;
    return answered ? DrawnAnswer(context, state) : nullptr;
}

// The cues on screen at the frame's time, each drawn on its own, into
// `cues`; false when the lookup answers null, and nothing is drawn. Sets
// textUnchanged to whether they are those of the frame before.
bool TakeDrawnCues(HookContext* context, RenderState* state, std::vector<CueToDraw>* cues) {
    xcVideoSubTitle& source = *context->subtitleSource;
    if (!source.manager.IsLoaded()) return false;
    bool changed = false;
    const DrawnCues* drawn =
        source.CuesToDraw(context->timeMapping.FileTime(state->time), &changed);
    if (!drawn) return false;
    state->textUnchanged = !changed;
    for (const DrawnCues::Cue& cue : drawn->Cues()) {
        cues->push_back(CueToDraw{cue.key, cue.start, cue.end, cue.shown, cue.drawn.text.c_str(),
                                  &cue.drawn.markup});
    }
    return true;
}

// Looks up what the frame shows and draws it into the canvas when it
// changed. False when the lookup answered null or there is no drawing
// surface: nothing is to be composited then.
bool PrepareShown(HookContext* context, RenderState* state) {
    if (context->cuesApart) {
        std::vector<CueToDraw> cues;
        return TakeDrawnCues(context, state, &cues) && PrepareCueCanvas(state, cues);
    }
    const char16_t* text = TakeDrawnAnswer(context, state);
    return text && PrepareCanvas(state, text, true);
}

// The render state when the frame can get subtitles, after storing its time;
// null otherwise.
RenderState* StateForFrame(HookContext* context, int frameWidth, int frameHeight, int64_t time) {
    RenderState* state = context->renderState;
    if (time >= 0 && state) state->time = time;
    if (!state || !state->enabled) return nullptr;
    // The compositor reads and writes the surface's size: a frame of any
    // other size would be overrun, so it passes without subtitles.
    if (frameWidth != state->surfaceWidth || frameHeight != state->surfaceHeight) return nullptr;
    return state;
}

// Warns once that a text block was moved to stay inside the frame: the
// position or size asked for does not leave room for it. The instances of
// one burn meet the same blocks, and say it once between them.
void ReportShiftedBlock(HookContext* context, const RenderState& state) {
    if (!state.blockShifted || context->shiftReported) return;
    context->shiftReported = true;
    if (context->quiet) return;
    PrintWarning("a subtitle does not fit between row " + std::to_string(state.textBottom) +
                 " and the frame's edge; it is moved to stay inside the " +
                 std::to_string(state.surfaceWidth) + "x" + std::to_string(state.surfaceHeight) +
                 " frame (options -fy, -fh)");
}

// Runs `draw`, which writes the frame only once it has drawn everything.
// When it throws (out of memory) the canvas may be half drawn: the next
// frame draws it afresh. Returns false then.
template <typename Draw>
bool DrawGuarded(RenderState* state, Draw draw) {
    try {
        draw();
    } catch (...) {
        state->styleDirty = true;
        return false;
    }
    return true;
}
}  // namespace

void OverlaySetup(HookContext* context, const PluginOptionValues& options,
                  const LookOverride& look) {
    try {
        SetUpOverlay(context, options);
        SetUpStyled(context, options, look);
        ChooseLook(context);
    } catch (...) {
        // Half a set-up is none: the instance passes its frames unchanged.
        OverlayTeardown(context);
    }
}

bool OverlayTextImages(HookContext* context, int frameWidth, int frameHeight, int64_t time,
                       std::vector<SubtitleImage>* images) {
    images->clear();
    RenderState* state = StateForFrame(context, frameWidth, frameHeight, time);
    if (!state) return true;
    return DrawGuarded(state, [&] {
        if (PrepareShown(context, state)) *images = TextImages(*state);
        ReportShiftedBlock(context, *state);
    });
}

void ChooseLook(HookContext* context) {
    delete context->look;
    context->look = nullptr;
    if (context->styledRenderer) {
        context->look = new StyledLook(context);
    } else if (context->bitmapOverlay) {
        context->look = new BitmapLook(context);
    } else if (context->renderState) {
        context->look = new PlainLook(context);
    }
}

void OverlayTeardown(HookContext* context) {
    delete context->look;
    context->look = nullptr;
    delete context->styledRenderer;
    context->styledRenderer = nullptr;
    delete context->bitmapOverlay;
    context->bitmapOverlay = nullptr;
    DestroyRenderState(context->renderState);
    context->renderState = nullptr;
    delete context->subtitleSource;
    context->subtitleSource = nullptr;
    delete context->mediaTrack;
    context->mediaTrack = nullptr;
}
