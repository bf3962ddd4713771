// Per-frame cost of styled mode at 1080p: libass's images for the frame's
// time and their blend through the compositor, for a dialogue line that
// stays still (libass reports its images unchanged) and for a sign that
// turns (drawn anew every frame).

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "render/frame_compositor.h"
#include "render/styled_state.h"  // tests/render
#include "render/yuv_frame.h"     // tests/render
#include "styled/styled_renderer.h"

namespace {

// Equal to PlayResX and PlayResY in the script below, so script coordinates are frame pixels:
// \pos(960,200) lands on the middle column.
constexpr int kWidth = 1920, kHeight = 1080;

// Two events back to back, so the start time alone picks the case. The \t without times spans its
// whole event, so the sign makes its full turn in 600 s: 0.024 degrees for each 40 ms step.
const char kScript[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,54,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,"
    "0,1,3,2,2,40,40,50,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.00,0:10:00.00,Default,,0,0,0,,The quick brown fox jumps\\Nover the "
    "lazy dog\n"
    "Dialogue: 0,0:10:00.00,0:20:00.00,Default,,0,0,0,,{\\pos(960,200)\\t(\\frz360)\\fad(0,500)}"
    "A sign that turns\n";

// `straight`: blended straight into a BT.709 frame, as for a host that
// names the frames' coding; else through the working copy.
void RunStyled(benchmark::State& bench, int64_t firstMs, bool composite = true,
               bool straight = false) {
    StyledScript script;
    script.text = kScript;
    StyledSettings settings;
    settings.frameWidth = kWidth;
    settings.frameHeight = kHeight;
    auto renderer = StyledRenderer::Create(script, settings, nullptr);
    const rendertest::CompositorPtr compositor(CreateCompositor(kWidth, kHeight));
    if (!renderer || !compositor) {
        bench.SkipWithError("no styled renderer");
        return;
    }
    rendertest::YuvFrame frame(kWidth, kHeight, 90);
    AVPicture picture{{frame.planes[0], frame.planes[1], frame.planes[2], nullptr},
                      {frame.lineSizes[0], frame.lineSizes[1], frame.lineSizes[1], 0}};
    const std::optional<ColourCoding> coding =
        straight ? std::optional<ColourCoding>(ColourCoding{YcbcrMatrix::kBt709}) : std::nullopt;
    const CompositeTarget target = TargetFor(PIX_FMT_YUV420P, kWidth, kHeight, coding);
    int64_t time = firstMs;
    for (auto _ : bench) {
        bool changed = false;
        const std::vector<SubtitleImage>& images = renderer->Render(time, target.coding, &changed);
        if (composite) {
            CompositeImages(compositor.get(), &picture, target, images.data(), images.size());
        }
        time += 40;
        benchmark::ClobberMemory();
    }
}

void BM_StyledStillDialogue(benchmark::State& bench) { RunStyled(bench, 1000); }
void BM_StyledTurningSign(benchmark::State& bench) { RunStyled(bench, 600000); }
void BM_StyledStillDialogueStraight(benchmark::State& bench) { RunStyled(bench, 1000, true, true); }
void BM_StyledTurningSignStraight(benchmark::State& bench) { RunStyled(bench, 600000, true, true); }
// libass alone, without the blend.
void BM_StyledStillDialogueImagesOnly(benchmark::State& bench) { RunStyled(bench, 1000, false); }

}  // namespace

BENCHMARK(BM_StyledStillDialogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyledTurningSign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyledStillDialogueStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyledTurningSignStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyledStillDialogueImagesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
