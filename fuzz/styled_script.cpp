// Draws arbitrary bytes as an ASS/SSA script in styled mode: read by libass
// as a whole file (first byte even) or as a track's header and events (odd:
// the header up to the first empty line, then one event per line), rendered
// at a few moments and composited into a small YUV 4:2:0 frame and an RGB
// frame through the one compositor.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/frame_compositor.h"
#include "render/yuv_frame.h"  // tests/render
#include "styled/styled_renderer.h"

namespace {

constexpr int kWidth = 96, kHeight = 64;

StyledScript ScriptOf(const uint8_t* data, size_t size) {
    StyledScript script;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        script.text = bytes;
        return script;
    }
    const size_t split = bytes.find("\n\n");
    script.text = bytes.substr(0, split);
    if (split == std::string::npos) return script;
    int64_t start = 0;
    for (size_t at = split + 2; at < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', at), bytes.size());
        script.events.push_back({start, 1000, bytes.substr(at, end - at)});
        start += 500;
        at = end + 1;
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 65536) return 0;
    StyledSettings settings;
    settings.frameWidth = kWidth;
    settings.frameHeight = kHeight;
    std::unique_ptr<StyledRenderer> renderer =
        StyledRenderer::Create(ScriptOf(data, size), settings, nullptr);
    if (!renderer) return 0;
    std::unique_ptr<Compositor, decltype(&DestroyCompositor)> compositor(
        CreateCompositor(kWidth, kHeight), &DestroyCompositor);
    if (!compositor) return 0;
    rendertest::YuvFrame yuv(kWidth, kHeight, 128);
    AVPicture yuvPicture{{yuv.planes[0], yuv.planes[1], yuv.planes[2], nullptr},
                         {yuv.lineSizes[0], yuv.lineSizes[1], yuv.lineSizes[1], 0}};
    std::vector<uint8_t> rgb(kWidth * kHeight * 3 + kPicturePadding, 90);
    AVPicture rgbPicture{{rgb.data(), nullptr, nullptr, nullptr}, {kWidth * 3, 0, 0, 0}};
    for (int64_t time : {int64_t{0}, int64_t{500}, int64_t{1500}, int64_t{60000}, int64_t{-1}}) {
        bool changed = false;
        const CompositeTarget yuvTarget = TargetFor(PIX_FMT_YUV420P, kWidth, kHeight, {});
        const std::vector<SubtitleImage>& images =
            renderer->Render(time, yuvTarget.coding, &changed);
        CompositeImages(compositor.get(), &yuvPicture, yuvTarget, images.data(), images.size());
        const CompositeTarget rgbTarget = TargetFor(PIX_FMT_RGB24, kWidth, kHeight, {});
        const std::vector<SubtitleImage>& again =
            renderer->Render(time, rgbTarget.coding, &changed);
        CompositeImages(compositor.get(), &rgbPicture, rgbTarget, again.data(), again.size());
    }
    return 0;
}
