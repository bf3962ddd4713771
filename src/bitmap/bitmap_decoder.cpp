#include "bitmap/bitmap_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// avsubtitle_free on every way out of a decode.
struct SubtitleGuard {
    AVSubtitle* subtitle;
    ~SubtitleGuard() { avsubtitle_free(subtitle); }
};

constexpr AVRational kMilliseconds{1, 1000};
// The most pixels a region or rectangle of a stream may have: four times a
// 4K canvas. The decoders refuse larger ones rather than allocate what a
// damaged stream's sizes ask.
constexpr int64_t kMostPixels = int64_t{3840} * 2160 * 4;

// The set's start in milliseconds: the subtitle's own time, else the
// packet's; false when neither is known.
bool StartOf(const AVSubtitle& subtitle, const AVPacket& packet, AVRational timeBase,
             int64_t* startMs) {
    int64_t base;
    if (subtitle.pts != AV_NOPTS_VALUE) {
        base = av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, kMilliseconds);
    } else if (packet.pts != AV_NOPTS_VALUE) {
        base = av_rescale_q(packet.pts, timeBase, kMilliseconds);
    } else {
        return false;
    }
    *startMs = base + subtitle.start_display_time;
    return true;
}

// A display time of 0 or the largest value means "until the next update",
// as PGS and DVD streams without a stop time say it.
bool HasEnd(const AVSubtitle& subtitle) {
    return subtitle.end_display_time != 0 && subtitle.end_display_time != UINT32_MAX &&
           subtitle.end_display_time > subtitle.start_display_time;
}

// The rectangle's indices and palette, or false when it holds no bitmap or
// a size that cannot be addressed.
bool CopyRect(const AVSubtitleRect& from, ImageRect* to) {
    if (from.type != SUBTITLE_BITMAP || !from.data[0] || from.w <= 0 || from.h <= 0) return false;
    if (av_image_check_size2(from.w, from.h, kMostPixels, AV_PIX_FMT_PAL8, 0, nullptr) < 0)
        return false;
    if (from.linesize[0] < from.w) return false;
    to->x = from.x;
    to->y = from.y;
    to->width = from.w;
    to->height = from.h;
    to->indices.resize(static_cast<size_t>(from.w) * from.h);
    for (int row = 0; row < from.h; ++row) {
        std::memcpy(to->indices.data() + static_cast<size_t>(row) * from.w,
                    from.data[0] + static_cast<size_t>(row) * from.linesize[0], from.w);
    }
    const int colours = from.data[1] ? std::clamp(from.nb_colors, 0, 256) : 0;
    to->palette.fill(0);
    if (colours > 0) std::memcpy(to->palette.data(), from.data[1], colours * sizeof(uint32_t));
    to->forced = (from.flags & AV_SUBTITLE_FLAG_FORCED) != 0;
    return true;
}

}  // namespace

bool IsBitmapSubtitleCodec(AVCodecID codec) {
    return codec == AV_CODEC_ID_HDMV_PGS_SUBTITLE || codec == AV_CODEC_ID_DVD_SUBTITLE ||
           codec == AV_CODEC_ID_DVB_SUBTITLE || codec == AV_CODEC_ID_XSUB;
}

std::unique_ptr<BitmapDecoder> BitmapDecoder::Open(const AVCodecParameters& stream,
                                                   AVRational timeBase, std::string* error) {
    if (!IsBitmapSubtitleCodec(stream.codec_id)) {
        *error = "not a bitmap subtitle codec";
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_decoder(stream.codec_id);
    if (!codec) {
        *error = "no decoder for codec '" + std::string(avcodec_get_name(stream.codec_id)) + "'";
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) throw std::bad_alloc();
    std::unique_ptr<BitmapDecoder> decoder(new BitmapDecoder(context));
    if (avcodec_parameters_to_context(context, &stream) < 0) {
        *error = "the stream's parameters cannot be given to the decoder";
        return nullptr;
    }
    context->pkt_timebase = timeBase;
    context->max_pixels = kMostPixels;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        *error = "the decoder cannot be opened";
        return nullptr;
    }
    return decoder;
}

BitmapDecoder::~BitmapDecoder() { avcodec_free_context(&context_); }

bool BitmapDecoder::Decode(const AVPacket& packet, std::vector<ImageSet>* sets) {
    AVSubtitle subtitle;
    std::memset(&subtitle, 0, sizeof(subtitle));
    int got = 0;
    // The decoder reads the packet only; the API is older than const.
    const int result =
        avcodec_decode_subtitle2(context_, &subtitle, &got, const_cast<AVPacket*>(&packet));
    SubtitleGuard guard{&subtitle};
    if (result < 0) return false;
    int64_t startMs;
    if (!got || !StartOf(subtitle, packet, context_->pkt_timebase, &startMs)) return true;
    sets->push_back(SetOf(subtitle, startMs));
    return true;
}

ImageSet BitmapDecoder::SetOf(const AVSubtitle& subtitle, int64_t startMs) const {
    ImageSet set;
    set.start = startMs;
    if (HasEnd(subtitle)) {
        set.end = startMs - subtitle.start_display_time + subtitle.end_display_time;
    }
    // The container's size, which PGS and DVB decoders replace by the one
    // their stream gives as it goes.
    if (context_->width > 0 && context_->height > 0) {
        set.canvasWidth = context_->width;
        set.canvasHeight = context_->height;
    }
    // libavcodec decodes the palettes of high-definition PGS canvases with
    // BT.709 and every other one with BT.601.
    if (context_->codec_id == AV_CODEC_ID_HDMV_PGS_SUBTITLE && set.canvasHeight > 576) {
        set.paletteMatrix = YcbcrMatrix::kBt709;
    }
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        ImageRect rect;
        if (subtitle.rects[i] && CopyRect(*subtitle.rects[i], &rect)) {
            set.rects.push_back(std::move(rect));
        }
    }
    return set;
}
