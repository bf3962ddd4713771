// Per-frame cost of the compositor: RenderFrame with a kept canvas and with
// a text that changes every frame, and its parts alone: the two full-frame
// conversions and the blend.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "render/compositor.h"
#include "render/overlay_font.h"
#include "render/render_state.h"

namespace {

constexpr size_t kPlanePadding = 64;

struct StateDeleter {
    void operator()(RenderState* state) const { DestroyRenderState(state); }
};

struct Frame {
    Frame(int width, int height)
        : luma(static_cast<size_t>(width) * height + kPlanePadding, 90),
          cb(static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2) + kPlanePadding, 128),
          cr(cb.size(), 128),
          planes{luma.data(), cb.data(), cr.data()},
          lineSizes{width, (width + 1) / 2} {}
    std::vector<uint8_t> luma, cb, cr;
    uint8_t* planes[3];
    int lineSizes[2];
};

std::unique_ptr<RenderState, StateDeleter> MakeState(int width, int height) {
    std::unique_ptr<RenderState, StateDeleter> state(CreateRenderState(width, height));
    FontSpec fontSpec{};
    fontSpec.height = height / 20;
    fontSpec.weight = 400;
    fontSpec.charSet = 1;
    fontSpec.clipPrecision = 2;
    fontSpec.quality = 6;
    std::snprintf(fontSpec.faceName, sizeof(fontSpec.faceName), "DejaVu Sans");
    CreateOverlayFont(state.get(), &fontSpec);
    state->textColour = RgbColour{255, 255, 254};
    state->outlineWidth = 2;
    state->opacity = 100;
    state->textBottom = height - height / 12;
    state->styleDirty = true;
    return state;
}

const char* const kTexts[] = {"The quick brown fox jumps\nover the lazy dog",
                              "Pack my box with five dozen\nliquor jugs, said the fox"};

void BM_RenderFrameUnchangedText(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    Frame frame(width, height);
    RenderFrame(state.get(), frame.planes, frame.lineSizes, kTexts[0], false);
    state->textUnchanged = true;
    for (auto _ : bench) {
        RenderFrame(state.get(), frame.planes, frame.lineSizes, kTexts[0], false);
        benchmark::ClobberMemory();
    }
}

void BM_RenderFrameChangingText(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    Frame frame(width, height);
    int frameIndex = 0;
    for (auto _ : bench) {
        state->textUnchanged = false;
        RenderFrame(state.get(), frame.planes, frame.lineSizes, kTexts[frameIndex++ & 1], false);
        benchmark::ClobberMemory();
    }
}

// The frame into the working copy: the first conversion of every frame.
void BM_ConvertYuvToBgr(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    Frame frame(width, height);
    const uint8_t* const planes[4] = {frame.planes[0], frame.planes[1], frame.planes[2], nullptr};
    const int lineSizes[4] = {frame.lineSizes[0], frame.lineSizes[1], frame.lineSizes[1], 0};
    for (auto _ : bench) {
        sws_scale(state->toBgrContext, planes, lineSizes, 0, height, state->workingPicture.data,
                  state->workingPicture.linesize);
        benchmark::ClobberMemory();
    }
}

// The working copy back into the frame: the last conversion of every frame.
void BM_ConvertBgrToYuv(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    Frame frame(width, height);
    uint8_t* const planes[4] = {frame.planes[0], frame.planes[1], frame.planes[2], nullptr};
    const int lineSizes[4] = {frame.lineSizes[0], frame.lineSizes[1], frame.lineSizes[1], 0};
    std::memset(state->workingPicture.data[0], 100,
                static_cast<size_t>(state->workingPicture.linesize[0]) * height);
    for (auto _ : bench) {
        sws_scale(state->toYuvContext, state->workingPicture.data, state->workingPicture.linesize,
                  0, height, planes, lineSizes);
        benchmark::ClobberMemory();
    }
}

// The blend of a kept two-line canvas into the working copy alone.
void BM_BlendCanvas(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    Frame frame(width, height);
    RenderFrame(state.get(), frame.planes, frame.lineSizes, kTexts[0], false);
    for (auto _ : bench) {
        BlendCanvas(state.get());
        benchmark::ClobberMemory();
    }
}

void FrameSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_RenderFrameUnchangedText)->Apply(FrameSizes);
BENCHMARK(BM_RenderFrameChangingText)->Apply(FrameSizes);
BENCHMARK(BM_ConvertYuvToBgr)->Apply(FrameSizes);
BENCHMARK(BM_ConvertBgrToYuv)->Apply(FrameSizes);
BENCHMARK(BM_BlendCanvas)->Apply(FrameSizes);

}  // namespace

BENCHMARK_MAIN();
