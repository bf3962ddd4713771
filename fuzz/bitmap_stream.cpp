// Decodes arbitrary packets as a bitmap subtitle stream and places what
// comes out on a small frame. The first byte picks the codec (PGS, DVD,
// DVB) and the choice of forced images; the rest is packets, each after a
// two-byte big-endian length, 40 ms apart. Placed images must lie inside
// the frame and hold premultiplied pixels.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/bitmap_decoder.h"
#include "bitmap/image_placement.h"
#include "bitmap/image_timeline.h"

namespace {

constexpr int kFrameWidth = 96, kFrameHeight = 54;

void CheckPlaced(const std::vector<PlacedImage>& placed) {
    for (const PlacedImage& image : placed) {
        if (image.x < 0 || image.y < 0 || image.width <= 0 || image.height <= 0 ||
            image.x + image.width > kFrameWidth || image.y + image.height > kFrameHeight ||
            image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
            std::abort();
        }
        for (size_t i = 0; i < image.rgba.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                if (image.rgba[i + c] > image.rgba[i + 3]) std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const AVCodecID codecs[] = {AV_CODEC_ID_HDMV_PGS_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE,
                                AV_CODEC_ID_DVB_SUBTITLE};
    AVCodecParameters* stream = avcodec_parameters_alloc();
    stream->codec_type = AVMEDIA_TYPE_SUBTITLE;
    stream->codec_id = codecs[data[0] % 3];
    PlacementChoice choice;
    choice.forcedOnly = (data[0] & 0x10) != 0;
    std::string error;
    std::unique_ptr<BitmapDecoder> decoder =
        BitmapDecoder::Open(*stream, AVRational{1, 1000}, &error);
    avcodec_parameters_free(&stream);
    if (!decoder) std::abort();
    std::vector<ImageSet> sets;
    AVPacket* packet = av_packet_alloc();
    int64_t time = 0;
    for (size_t at = 1; at + 2 <= size; time += 40) {
        const size_t length = std::min<size_t>(data[at] << 8 | data[at + 1], size - at - 2);
        at += 2;
        if (av_new_packet(packet, static_cast<int>(length)) < 0) break;
        std::copy(data + at, data + at + length, packet->data);
        packet->pts = packet->dts = time;
        decoder->Decode(*packet, &sets);
        av_packet_unref(packet);
        at += length;
    }
    av_packet_free(&packet);
    const ImageTimeline timeline(std::move(sets));
    for (int i = 0; i < timeline.Count() && i < 8; ++i) {
        CheckPlaced(PlaceOnFrame(timeline.Set(i), kFrameWidth, kFrameHeight, choice));
        if (timeline.ActiveAt(timeline.Set(i).start) != i) std::abort();
    }
    return 0;
}
