#include "render_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/ffmpeg_handles.h"
#include "host/host_error.h"
#include "host/png_writer.h"
#include "render/overlay_font.h"

namespace rendertest {

namespace {
// Frames handed to the converters carry FFmpeg's usual padding after each
// plane: their vector code reads and writes a little past the last row.
constexpr size_t kPlanePadding = 64;
}  // namespace

YuvFrame::YuvFrame(int width, int height, uint8_t lumaValue, uint8_t cbValue, uint8_t crValue)
    : width(width),
      height(height),
      chromaWidth((width + 1) / 2),
      luma(static_cast<size_t>(width) * height + kPlanePadding, lumaValue),
      cb(static_cast<size_t>(chromaWidth) * ((height + 1) / 2) + kPlanePadding, cbValue),
      cr(static_cast<size_t>(chromaWidth) * ((height + 1) / 2) + kPlanePadding, crValue),
      planes{luma.data(), cb.data(), cr.data()},
      lineSizes{width, chromaWidth} {}

YuvFrame::YuvFrame(const YuvFrame& other)
    : width(other.width),
      height(other.height),
      chromaWidth(other.chromaWidth),
      luma(other.luma),
      cb(other.cb),
      cr(other.cr),
      planes{luma.data(), cb.data(), cr.data()},
      lineSizes{other.lineSizes[0], other.lineSizes[1]} {}

HandBitmap::HandBitmap(int width, int height)
    : width(width),
      height(height),
      rowLength((width * 24 + 31) / 32 * 4),
      bytes(static_cast<size_t>(rowLength) * height, 0) {}

void HandBitmap::Set(int x, int y, uint8_t grey) {
    std::memset(&bytes[static_cast<size_t>(height - 1 - y) * rowLength + 3 * x], grey, 3);
}

CanvasPixel CanvasAtFrameRow(const RenderState& state, int x, int frameRow) {
    const int canvasRow = state.canvasHeight - 1 - frameRow;
    const uint8_t* p = state.canvas + (static_cast<size_t>(canvasRow) * state.canvasWidth + x) * 4;
    return CanvasPixel{p[0], p[1], p[2], p[3]};
}

InkBox CanvasInk(const RenderState& state, bool fillOnly) {
    InkBox box{state.canvasWidth, -1, state.canvasHeight, -1};
    for (int y = 0; y < state.canvasHeight; ++y) {
        for (int x = 0; x < state.canvasWidth; ++x) {
            CanvasPixel p = CanvasAtFrameRow(state, x, y);
            if (p.Empty()) continue;
            if (fillOnly && p.blue == 1 && p.green == 1 && p.red == 1) continue;
            box.firstColumn = std::min(box.firstColumn, x);
            box.lastColumn = std::max(box.lastColumn, x);
            box.firstRow = std::min(box.firstRow, y);
            box.lastRow = std::max(box.lastRow, y);
        }
    }
    return box;
}

StatePtr MakeTextState(int width, int height, int pointSize, int outlineWidth, int textBottom,
                       const char* face) {
    StatePtr state(CreateRenderState(width, height));
    if (!state) return state;
    FontSpec fontSpec{};
    fontSpec.height = pointSize;
    fontSpec.weight = 400;
    fontSpec.charSet = 1;
    fontSpec.clipPrecision = 2;
    fontSpec.quality = 6;
    std::snprintf(fontSpec.faceName, sizeof(fontSpec.faceName), "%s", face);
    CreateOverlayFont(state.get(), &fontSpec);
    state->textColour = RgbColour{255, 255, 254};
    state->outlineColour = RgbColour{0, 0, 0};
    state->outlineWidth = outlineWidth;
    state->opacity = 100;
    state->textBottom = textBottom;
    state->styleDirty = true;
    return state;
}

namespace {

// Writes the frame with the host's PNG writer; false when that fails.
bool EncodePng(const YuvFrame& frame, const std::string& path) {
    FramePtr picture = MakeFrame();
    if (!picture) return false;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = frame.width;
    picture->height = frame.height;
    for (int plane = 0; plane < 3; ++plane) {
        picture->data[plane] = frame.planes[plane];
        picture->linesize[plane] = frame.lineSizes[plane == 0 ? 0 : 1];
    }
    try {
        WritePng(picture.get(), path, {});
    } catch (const HostError&) {
        return false;
    }
    return true;
}

}  // namespace

std::string DumpFramePng(const YuvFrame& frame, const std::string& name) {
    const char* dir = std::getenv("SUBBURN_PNG_DIR");
    if (!dir || !*dir) return {};
    std::string path = std::string(dir) + "/" + name + ".png";
    return EncodePng(frame, path) ? path : std::string{};
}

}  // namespace rendertest
