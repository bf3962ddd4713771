// Per-frame cost of the compositor: RenderFrame with a kept canvas and with
// a text that changes every frame, the redraw of a text and of the same
// lines as cues drawn each on its own, and its parts alone: the two full-frame
// conversions and the blend. Then Process as a host calls it, on frames with
// nothing to draw and with a two-line cue that stays on screen, in YUV 4:2:0
// and in other formats.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "hook/hook.h"
#include "platform/picture.h"
#include "render/compositor.h"
#include "render/render_state.h"
#include "render/styled_state.h"  // tests/render
#include "render/text_raster.h"
#include "render/yuv_frame.h"  // tests/render

namespace {

// A mid-grey frame.
struct Frame : rendertest::YuvFrame {
    Frame(int frameWidth, int frameHeight) : YuvFrame(frameWidth, frameHeight, 90) {}
};

// The plug-in's default look at this frame size: a regular font of a
// twentieth of the height, an outline of 2, near the bottom.
rendertest::StatePtr MakeState(int width, int height) {
    return rendertest::MakeTextState(width, height, height / 20, 2, height - height / 12);
}

const char* const kTexts[] = {"The quick brown fox jumps\nover the lazy dog",
                              "Pack my box with five dozen\nliquor jugs, said the fox"};

void BM_RenderFrameUnchangedText(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    const rendertest::CompositorPtr compositor = rendertest::MakeCompositor(state.get());
    Frame frame(width, height);
    RenderFrame(state.get(), compositor.get(), frame.planes, frame.lineSizes, kTexts[0], false);
    state->textUnchanged = true;
    for (auto _ : bench) {
        RenderFrame(state.get(), compositor.get(), frame.planes, frame.lineSizes, kTexts[0], false);
        benchmark::ClobberMemory();
    }
}

void BM_RenderFrameChangingText(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    const rendertest::CompositorPtr compositor = rendertest::MakeCompositor(state.get());
    Frame frame(width, height);
    int frameIndex = 0;
    for (auto _ : bench) {
        state->textUnchanged = false;
        RenderFrame(state.get(), compositor.get(), frame.planes, frame.lineSizes,
                    kTexts[frameIndex++ & 1], false);
        benchmark::ClobberMemory();
    }
}

// The redraw alone: layout, glyph painting and the canvas rebuild of a
// two-line text that changes every time.
void BM_RedrawText(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    EnsureSurface(state.get());
    int frameIndex = 0;
    for (auto _ : bench) {
        RedrawText(state.get(), kTexts[frameIndex++ & 1], false);
        benchmark::ClobberMemory();
    }
}

// The same two lines as two cues drawn each on its own, the second one
// new every time, so that the first keeps its place and the second is
// moved clear of it.
void BM_RedrawCues(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    auto state = MakeState(width, height);
    EnsureSurface(state.get());
    const std::u16string lines[] = {u"The quick brown fox jumps\n", u"over the lazy dog\n",
                                    u"Pack my box with five dozen\n",
                                    u"liquor jugs, said the fox\n"};
    int frameIndex = 0;
    for (auto _ : bench) {
        const int i = frameIndex++ & 1;
        const std::vector<CueToDraw> cues = {
            {1, 0, 10000, true, lines[2 * i].c_str(), nullptr},
            {2 + i, 1000, 10000, true, lines[2 * i + 1].c_str(), nullptr}};
        RedrawCues(state.get(), cues);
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
    const rendertest::CompositorPtr compositor = rendertest::MakeCompositor(state.get());
    Frame frame(width, height);
    RenderFrame(state.get(), compositor.get(), frame.planes, frame.lineSizes, kTexts[0], false);
    for (auto _ : bench) {
        BlendCanvas(state.get(), compositor.get());
        benchmark::ClobberMemory();
    }
}

// A plug-in instance configured as the host configures it for a frame of
// this size, burning `subtitles` (a fixture file); `matrix` is -matrix (0:
// none named, the working copy's way).
struct HookInstance {
    HookInstance(int width, int height, const char* subtitles, int matrix) {
        const std::string path =
            std::string(SUBBURN_SOURCE_DIR) + "/tests/fixtures/host/" + subtitles;
        std::vector<std::string> items = {"subburn",
                                          "-width",
                                          std::to_string(width),
                                          "-height",
                                          std::to_string(height),
                                          "-fy",
                                          std::to_string(height * 92 / 100),
                                          "-fh",
                                          std::to_string(height / 28),
                                          "-lwidth",
                                          std::to_string(std::max(2, height / 360)),
                                          "-matrix",
                                          std::to_string(matrix),
                                          "-file",
                                          path};
        std::vector<char*> argv;
        for (std::string& item : items) argv.push_back(item.data());
        argv.push_back(nullptr);
        HookConfigure(&context, static_cast<int>(items.size()), argv.data());
    }
    ~HookInstance() { HookRelease(context); }
    void* context = nullptr;
};

// A packed frame of `format`, mid grey, padded as decoders pad.
struct HostFrame {
    HostFrame(AVPixelFormat format, int width, int height)
        : bytes(static_cast<size_t>(avpicture_get_size(format, width, height)) + kPicturePadding,
                100) {
        avpicture_fill(&picture, bytes.data(), format, width, height);
    }
    std::vector<uint8_t> bytes;
    AVPicture picture{};
};

// Process: range(0) is the pixel format; range(1) the frame time in ms:
// 1000 inside the fixture's two-line cue, 4000 when nothing is on screen;
// range(2) the frame height, 1080 or 2160 (16:9); range(3) -matrix, 709
// for the blend straight into the frame, 0 for the working copy's way.
void BM_Process(benchmark::State& bench) {
    const auto format = static_cast<AVPixelFormat>(bench.range(0));
    const int64_t pts = bench.range(1) * 1000;
    const int height = static_cast<int>(bench.range(2));
    const int width = height * 16 / 9;
    HookInstance instance(width, height, "cue.srt", static_cast<int>(bench.range(3)));
    HostFrame frame(format, width, height);
    HookProcess(instance.context, &frame.picture, format, width, height, pts);
    for (auto _ : bench) {
        HookProcess(instance.context, &frame.picture, format, width, height, pts);
        benchmark::ClobberMemory();
    }
}

void FrameSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_RenderFrameUnchangedText)->Apply(FrameSizes);
BENCHMARK(BM_RenderFrameChangingText)->Apply(FrameSizes);
BENCHMARK(BM_RedrawText)->Apply(FrameSizes);
BENCHMARK(BM_RedrawCues)->Apply(FrameSizes);
BENCHMARK(BM_ConvertYuvToBgr)->Apply(FrameSizes);
BENCHMARK(BM_ConvertBgrToYuv)->Apply(FrameSizes);
BENCHMARK(BM_BlendCanvas)->Apply(FrameSizes);
BENCHMARK(BM_Process)
    ->ArgNames({"format", "ms", "height", "matrix"})
    ->ArgsProduct({{AV_PIX_FMT_YUV420P}, {4000, 1000}, {1080, 2160}, {0, 709}})
    ->ArgsProduct({{AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV444P, AV_PIX_FMT_RGB24},
                   {1000},
                   {1080},
                   {0, 709}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
