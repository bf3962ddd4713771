// Cost of the drawing layer's text calls as the renderer makes them: font
// creation, measuring, and measuring plus drawing into a frame-sized bitmap.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/gdi.h"
#include "support/text_surface.h"

namespace {

constexpr UINT kMeasure = DT_NOPREFIX | DT_CALCRECT | DT_EXTERNALLEADING | DT_WORDBREAK;
constexpr UINT kDraw = DT_NOPREFIX | DT_EXTERNALLEADING | DT_WORDBREAK | DT_CENTER;

// A frame-sized surface with the font the host would pick for it.
LOGFONTA FrameFont(int height) { return DescribeFont("Arial", -MulDiv(height / 15, 125, 96)); }

const char16_t* const kTexts[] = {
    u"I never said she stole my money.\nShe said it, not me.",
    u"これは日本語の字幕です。\n二行目の文章もあります。",
    u"مرحبا بالعالم، هذا سطر أول\nוזו שורה שנייה בעברית",
};
const char* const kTextNames[] = {"latin", "japanese", "arabic_hebrew"};

void BM_CreateFont(benchmark::State& state) {
    const LOGFONTA logFont = DescribeFont("Arial", -63);
    for (auto _ : state) {
        HFONT font = CreateFontIndirectA(&logFont);
        benchmark::DoNotOptimize(font);
        DeleteObject(font);
    }
}
BENCHMARK(BM_CreateFont)->Unit(benchmark::kMicrosecond);

void BM_Measure(benchmark::State& state) {
    TextSurface surface(1280, 720, FrameFont(720));
    const char16_t* text = kTexts[state.range(0)];
    state.SetLabel(kTextNames[state.range(0)]);
    for (auto _ : state) {
        RECT rect{10, 0, surface.width() - 10, surface.height()};
        benchmark::DoNotOptimize(DrawTextW(surface.dc(), text, -1, &rect, kMeasure));
    }
}
BENCHMARK(BM_Measure)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// What a redraw asks of the layer: measure the block, then each line
// measured and drawn.
void BM_MeasureAndDraw(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    TextSurface surface(width, width * 9 / 16, FrameFont(width * 9 / 16));
    const std::u16string text = kTexts[state.range(0)];
    state.SetLabel(kTextNames[state.range(0)]);
    const size_t split = text.find(u'\n');
    const std::u16string lines[] = {text.substr(0, split), text.substr(split + 1)};
    for (auto _ : state) {
        RECT block{10, 0, surface.width() - 10, surface.height()};
        DrawTextW(surface.dc(), text.c_str(), -1, &block, kMeasure);
        RECT rect{10, surface.height() / 2, surface.width() - 10, surface.height()};
        for (const std::u16string& line : lines) {
            RECT measured = rect;
            const int height =
                DrawTextW(surface.dc(), line.c_str(), -1, &measured, kMeasure | DT_CENTER);
            rect.bottom = rect.top + height;
            DrawTextW(surface.dc(), line.c_str(), -1, &rect, kDraw);
            rect.top = rect.bottom;
        }
    }
}
BENCHMARK(BM_MeasureAndDraw)->ArgsProduct({{0, 1, 2}, {1280, 1920}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
