// Renders arbitrary 8-bit or UTF-16 text, the latter also styled by its SRT
// markup and cut into cues drawn each on its own, with arbitrary layout
// settings on small surfaces; every buffer access is checked by the
// sanitizers.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/compositor.h"
#include "render/frame_compositor.h"
#include "render/overlay_font.h"
#include "render/render_state.h"
#include "render/yuv_frame.h"  // tests/render
#include "subtitle/srt/srt_markup.h"

namespace {

// The UTF-16 text cut at form feeds into cues, each with its own markup and
// times, drawn each on its own; then again without the first.
void RenderApart(RenderState* state, Compositor* compositor, rendertest::YuvFrame& frame,
                 const std::u16string& wide) {
    std::vector<MarkedText> pieces;
    for (size_t start = 0; start <= wide.size();) {
        size_t end = wide.find(u'\f', start);
        if (end == std::u16string::npos) end = wide.size();
        pieces.push_back(ParseSrtMarkup(wide.substr(start, end - start)));
        start = end + 1;
    }
    // Cue i is on screen from 100 i ms for 250 ms; the last ones are shown.
    std::vector<CueToDraw> cues;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto start = static_cast<int64_t>(100 * i);
        cues.push_back(CueToDraw{static_cast<int32_t>(i), start, start + 250,
                                 i + 3 >= pieces.size(), pieces[i].text.c_str(),
                                 &pieces[i].markup});
    }
    for (int pass = 0; pass < 2 && !cues.empty(); ++pass) {
        state->textUnchanged = false;
        if (!PrepareCueCanvas(state, cues)) continue;
        const std::vector<SubtitleImage> images = TextImages(*state);
        if (images.empty()) continue;
        LendRenderStateWorkingCopy(compositor, state);
        AVPicture picture{};
        for (int plane = 0; plane < 3; ++plane) {
            picture.data[plane] = frame.planes[plane];
            picture.linesize[plane] = frame.lineSizes[plane == 0 ? 0 : 1];
        }
        CompositeImages(compositor, &picture,
                        TargetFor(PIX_FMT_YUV420P, frame.width, frame.height, {}), images.data(),
                        images.size());
        cues.erase(cues.begin());
    }
}

void RenderOnce(FuzzedDataProvider& input) {
    const int width = input.ConsumeIntegralInRange(1, 200);
    const int height = input.ConsumeIntegralInRange(1, 120);
    RenderState* state = CreateRenderState(width, height);
    if (!state) return;
    FontSpec fontSpec{};
    fontSpec.height = input.ConsumeIntegralInRange(-60, 60);
    fontSpec.weight = input.ConsumeIntegralInRange(0, 1000);
    fontSpec.italic = input.ConsumeIntegral<uint8_t>();
    std::snprintf(fontSpec.faceName, sizeof(fontSpec.faceName), "%s",
                  input.ConsumeBool() ? "DejaVu Sans" : "Noto Sans CJK JP");
    CreateOverlayFont(state, &fontSpec);
    // Outline widths past a few dozen only make each run slow.
    state->outlineWidth = input.ConsumeIntegralInRange(-4, 24);
    state->lineSpacing = input.ConsumeIntegral<int32_t>();
    state->textBottom = input.ConsumeIntegral<int32_t>();
    state->opacity = input.ConsumeIntegral<int32_t>();
    state->textColour =
        RgbColour{input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<uint8_t>(),
                  input.ConsumeIntegral<uint8_t>()};
    state->outlineColour =
        RgbColour{input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<uint8_t>(),
                  input.ConsumeIntegral<uint8_t>()};
    const bool isWide = input.ConsumeBool();
    const bool marked = input.ConsumeBool();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    std::u16string wide(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                        static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    // UTF-16 text may be read as SRT markup, drawn in the styles it names.
    MarkedText markedText = ParseSrtMarkup(wide);
    if (marked) {
        wide = markedText.text;
        state->markup = &markedText.markup;
    }
    rendertest::YuvFrame frame(width, height, 16);
    const void* text = isWide ? static_cast<const void*>(wide.c_str()) : bytes.c_str();
    Compositor* compositor = CreateCompositor(width, height);
    RenderFrame(state, compositor, frame.planes, frame.lineSizes, text, isWide);
    state->textUnchanged = true;
    RenderFrame(state, compositor, frame.planes, frame.lineSizes, text, isWide);
    if (compositor) RenderApart(state, compositor, frame, wide);
    DestroyCompositor(compositor);
    DestroyRenderState(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    RenderOnce(input);
    return 0;
}
