#pragma once
// Render states as the tests and benchmarks of the renderer draw with: owned
// by a smart pointer, and styled as the plug-in's default options style them.

#include <cstdio>
#include <memory>

#include "render/compositor.h"
#include "render/frame_compositor.h"
#include "render/overlay_font.h"
#include "render/render_state.h"

namespace rendertest {

struct StateDeleter {
    void operator()(RenderState* state) const { DestroyRenderState(state); }
};
using StatePtr = std::unique_ptr<RenderState, StateDeleter>;

struct CompositorDeleter {
    void operator()(Compositor* compositor) const { DestroyCompositor(compositor); }
};
using CompositorPtr = std::unique_ptr<Compositor, CompositorDeleter>;

// A compositor for the state's frames; null for a state without pixels.
inline CompositorPtr MakeCompositor(const RenderState* state) {
    return CompositorPtr(state ? CreateCompositor(state->surfaceWidth, state->surfaceHeight)
                               : nullptr);
}

// RenderFrame through a compositor made for the call.
inline bool RenderText(RenderState* state, uint8_t* const planes[3], const int lineSizes[2],
                       const void* text, bool isWide) {
    const CompositorPtr compositor = MakeCompositor(state);
    return RenderFrame(state, compositor.get(), planes, lineSizes, text, isWide);
}

// The font the plug-in asks for: `height` and `weight` in `face`, with the
// character set, clipping and quality it always passes.
inline FontSpec OptionFontSpec(int height, const char* face, int weight = 400) {
    FontSpec fontSpec{};
    fontSpec.height = height;
    fontSpec.weight = weight;
    fontSpec.charSet = 1;
    fontSpec.clipPrecision = 2;
    fontSpec.quality = 6;
    std::snprintf(fontSpec.faceName, sizeof(fontSpec.faceName), "%s", face);
    return fontSpec;
}

// A render state with white text and a black outline of `outlineWidth`,
// opacity 100 and a font of `pointSize` in `face`.
inline StatePtr MakeTextState(int width, int height, int pointSize, int outlineWidth,
                              int textBottom, const char* face = "DejaVu Sans", int weight = 400) {
    StatePtr state(CreateRenderState(width, height));
    if (!state) return state;
    const FontSpec fontSpec = OptionFontSpec(pointSize, face, weight);
    CreateOverlayFont(state.get(), &fontSpec);
    state->textColour = RgbColour{255, 255, 254};
    state->outlineColour = RgbColour{0, 0, 0};
    state->outlineWidth = outlineWidth;
    state->opacity = 100;
    state->textBottom = textBottom;
    state->styleDirty = true;
    return state;
}

}  // namespace rendertest
