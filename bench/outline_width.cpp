// The cost of one redraw at 1080p as the outline widens, and of its canvas
// conversion alone against the reference conversion, whose cost grows with
// the square of the width.
//
// Figures on the build machine (AMD EPYC, one thread, RelWithDebInfo),
// milliseconds per redraw of a two-line cue in bold DejaVu Sans 54 px, the
// outline painted pixel by pixel (as before) and spread over a grid (now),
// side by side in one run:
//   lwidth               2     10     50     100      400
//   pixel by pixel     1.6   22.6    435    1640     9400
//   spread             1.6    1.6    4.9      11       53
// Widths up to 8 are still painted pixel by pixel; BM_PaintCanvas times the
// canvas conversion alone against tests/render/reference_outline.h.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "render/overlay_font.h"
#include "render/reference_outline.h"  // tests/render
#include "render/render_state.h"
#include "render/text_canvas.h"
#include "render/text_raster.h"
#include "support/text_surface.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr char kText[] = "The quick brown fox jumps\nover the lazy dog";

struct StateDeleter {
    void operator()(RenderState* state) const { DestroyRenderState(state); }
};
using StatePtr = std::unique_ptr<RenderState, StateDeleter>;

StatePtr MakeState(int outlineWidth) {
    StatePtr state(CreateRenderState(kWidth, kHeight));
    FontSpec fontSpec{};
    fontSpec.height = kHeight / 20;
    fontSpec.weight = 700;
    fontSpec.charSet = 1;
    fontSpec.clipPrecision = 2;
    fontSpec.quality = 6;
    std::snprintf(fontSpec.faceName, sizeof(fontSpec.faceName), "DejaVu Sans");
    CreateOverlayFont(state.get(), &fontSpec);
    state->textColour = RgbColour{255, 255, 254};
    state->outlineWidth = outlineWidth;
    state->opacity = 100;
    state->textBottom = kHeight - kHeight / 12;
    EnsureSurface(state.get());
    return state;
}

void BM_Redraw(benchmark::State& bench) {
    StatePtr state = MakeState(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        RedrawText(state.get(), kText, false);
        benchmark::DoNotOptimize(state->canvas[0]);
    }
}
BENCHMARK(BM_Redraw)->Arg(2)->Arg(10)->Arg(50)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// The bitmap of the cue, for the canvas conversion alone.
struct DrawnCue {
    DrawnCue() : surface(kWidth, kHeight, DescribeFont("DejaVu Sans", -54, FW_BOLD)) {
        RECT rect{10, kHeight / 2, kWidth - 10, kHeight};
        DrawTextA(surface.dc(), kText, -1, &rect, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
    const uint8_t* Bits() const { return surface.Pixel(0, kHeight - 1); }
    TextSurface surface;
};

template <bool kReference>
void BM_PaintCanvas(benchmark::State& bench) {
    static const DrawnCue cue;
    StatePtr state = MakeState(static_cast<int>(bench.range(0)));
    const ScanWindow window{0, kWidth - 1, kHeight / 2 - 50, kHeight - 1};
    for (auto _ : bench) {
        if (kReference) {
            rendertest::ReferencePaintCanvas(state.get(), cue.Bits(), window, kHeight - 1);
        } else {
            PaintCanvas(state.get(), cue.Bits(), window, kHeight - 1);
        }
        benchmark::DoNotOptimize(state->canvas[0]);
    }
}
BENCHMARK_TEMPLATE(BM_PaintCanvas, false)
    ->Arg(2)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);
// The reference beyond 50 takes seconds per run.
BENCHMARK_TEMPLATE(BM_PaintCanvas, true)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
