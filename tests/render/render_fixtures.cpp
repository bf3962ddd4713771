/*
 * Supplies the render tests with hand-made bitmaps, canvas readings in frame coordinates, and PNG
 * files to write and compare. Bitmaps and canvases are stored bottom row first, and the helpers do
 * the flip so that tests can count rows from the top. The dump functions write only when
 * SUBBURN_PNG_DIR names a directory. ReadPngLuma brings a picture back as packed grey bytes that
 * can be compared with a frame's luma. The font setting is made during static initialisation,
 * before a test body runs.
 */
#include "render_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host/media/ffmpeg_handles.h"
#include "host/media/input_video.h"
#include "host/media/picture_writer.h"
#include "host/run/host_error.h"

namespace rendertest {

namespace {
// The renderer's tests draw with the fonts the tests carry
// (tests/fixtures/fonts/fonts.conf), however they are started: fontconfig
// reads FONTCONFIG_FILE when it is first used, which is after this.
const bool kFontsPinned = setenv("FONTCONFIG_FILE", SUBBURN_FIXTURES "/fonts/fonts.conf", 1) == 0;
}  // namespace

// Tells only that the variable was set, not that the configuration exists or was read.
bool FontsPinned() { return kFontsPinned; }

// Rows are padded to a multiple of four bytes: 5 columns need 15 bytes and take 16.
HandBitmap::HandBitmap(int columns, int rows)
    : width(columns),
      height(rows),
      rowLength((columns * 24 + 31) / 32 * 4),
      bytes(static_cast<size_t>(rowLength) * rows, 0) {}

// Row 0 is the top one, stored last. The position is not checked, so it must lie within the
// bitmap.
void HandBitmap::Set(int x, int y, uint8_t grey) {
    std::memset(&bytes[static_cast<size_t>(height - 1 - y) * rowLength + 3 * x], grey, 3);
}

CanvasPixel CanvasAtFrameRow(const RenderState& state, int x, int frameRow) {
    const int canvasRow = state.canvasHeight - 1 - frameRow;
    const uint8_t* p = state.canvas + (static_cast<size_t>(canvasRow) * state.canvasWidth + x) * 4;
    return CanvasPixel{p[0], p[1], p[2], p[3]};
}

// An empty canvas returns first values beyond the last ones (-1), which callers can test for. With
// fillOnly, pixels of exactly (1, 1, 1), the form black takes on the canvas, are skipped; edge
// pixels mixed with another colour still count.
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

namespace {

// Writes the frame with the host's PNG writer; false when that fails.
bool EncodePng(const YuvFrame& frame, const std::string& path) {
    // The picture only borrows the planes, so the frame has to stay alive until the write is done.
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
        WritePicture(picture.get(), path, {});
    } catch (const HostError&) {
        return false;
    }
    return true;
}

// The luma plane alone as a grey PNG: exact, unlike a trip through RGB.
bool EncodeLumaPng(const YuvFrame& frame, const std::string& path) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    CodecContextPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    FramePtr picture = MakeFrame();
    PacketPtr packet = MakePacket();
    if (!encoder || !picture || !packet) return false;
    encoder->width = frame.width;
    encoder->height = frame.height;
    encoder->pix_fmt = AV_PIX_FMT_GRAY8;
    // The encoder wants a valid time base even for a single picture.
    encoder->time_base = AVRational{1, 25};
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return false;
    picture->format = AV_PIX_FMT_GRAY8;
    picture->width = frame.width;
    picture->height = frame.height;
    // The picture's pointers are not const, but the encoder only reads through them.
    picture->data[0] = const_cast<uint8_t*>(frame.planes[0]);
    picture->linesize[0] = frame.lineSizes[0];
    // No flush follows: the one frame has to yield its packet at once, or the result is false.
    if (avcodec_send_frame(encoder.get(), picture.get()) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(packet->data), packet->size);
    return static_cast<bool>(out);
}

}  // namespace

// An empty result means either that no directory was asked for or that writing failed.
std::string DumpLumaPng(const YuvFrame& frame, const std::string& name) {
    const char* dir = std::getenv("SUBBURN_PNG_DIR");
    if (!dir || !*dir) return {};
    std::string path = std::string(dir) + "/" + name + ".png";
    return EncodeLumaPng(frame, path) ? path : std::string{};
}

// Failures are thrown as HostError rather than returned, and the sizes are set only once a picture
// has been decoded.
std::vector<uint8_t> ReadPngLuma(const std::string& path, int* width, int* height) {
    InputVideo input(path);
    PacketPtr packet = MakePacket();
    FramePtr picture = MakeFrame();
    if (!packet || !picture) throw HostError("out of memory");
    bool decoded = false;
    while (!decoded && input.ReadPacket(packet.get())) {
        input.SendToDecoder(packet.get());
        decoded = input.ReceiveFrame(picture.get());
        av_packet_unref(packet.get());
    }
    // A decoder may hold back its picture until the input ends; the null packet signals that end.
    if (!decoded) {
        input.SendToDecoder(nullptr);
        if (!input.ReceiveFrame(picture.get())) throw HostError("no picture in '" + path + "'");
    }
    *width = picture->width;
    *height = picture->height;
    std::vector<uint8_t> luma(static_cast<size_t>(picture->width) * picture->height);
    // Source and target sizes are equal, so only the pixel format changes and nothing is
    // resampled.
    SwsPtr scaler(sws_getContext(
        picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
        picture->width, picture->height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler) throw HostError("no luma converter for '" + path + "'");
    uint8_t* planes[4] = {luma.data(), nullptr, nullptr, nullptr};
    // The line size equals the width, so callers find a pixel at y * width + x.
    int lines[4] = {picture->width, 0, 0, 0};
    sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, lines);
    return luma;
}

// Unlike DumpLumaPng, this writes all three planes as a colour picture, so it suits viewing rather
// than exact luma comparison.
std::string DumpFramePng(const YuvFrame& frame, const std::string& name) {
    const char* dir = std::getenv("SUBBURN_PNG_DIR");
    if (!dir || !*dir) return {};
    std::string path = std::string(dir) + "/" + name + ".png";
    return EncodePng(frame, path) ? path : std::string{};
}

}  // namespace rendertest
