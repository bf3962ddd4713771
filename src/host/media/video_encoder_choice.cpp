#include "host/media/video_encoder_choice.h"

#include <strings.h>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <climits>
#include <cstring>

#include "host/media/frame_converter.h"
#include "host/media/reference_white.h"
#include "host/run/host_error.h"
#include "host/run/usage_error.h"

namespace {
constexpr int kDefaultCrf = 20;     // x264, x265: visually close to the source
constexpr int kDefaultVp9Crf = 31;  // libvpx's scale runs to 63

// libx264 and libx265 take a preset by name, in any case, or by its number
// in this list, and check it only when they open, after printing their own
// complaint (twice, for libx264).
const char* const kX26xPresets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

bool IsX26x(const AVCodec* codec) {
    return !std::strcmp(codec->name, "libx264") || !std::strcmp(codec->name, "libx265");
}

bool TakesPreset(const AVCodec* codec, const std::string& preset) {
    if (!IsX26x(codec)) return true;
    if (preset.size() == 1 && preset[0] >= '0' && preset[0] <= '9') return true;
    for (const char* name : kX26xPresets)
        if (!strcasecmp(preset.c_str(), name)) return true;
    return false;
}

std::string PresetHint(const AVCodec* codec) {
    if (!IsX26x(codec)) return "";
    std::string hint = " (";
    for (const char* name : kX26xPresets) hint += std::string(hint.size() > 2 ? ", " : "") + name;
    return hint + ")";
}

// MPEG-TS answers no codec query but carries H.264 and HEVC.
bool Takes(const AVOutputFormat* format, AVCodecID codec) {
    return avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1 ||
           !std::strcmp(format->name, "mpegts");
}

// HDR video keeps its range only in 10 bits or more: by default it becomes
// HEVC Main10, where the container takes HEVC and libx265 is there.
const AVCodec* HdrEncoder(const AVOutputFormat* format, const VideoFormat& source,
                          const EncoderSettings& settings) {
    if (!settings.pixelFormat.empty() || !IsHdrTransfer(source.colorTransfer) ||
        !Takes(format, AV_CODEC_ID_HEVC))
        return nullptr;
    return avcodec_find_encoder_by_name("libx265");
}

// H.264 wherever the container takes it; else the container's own codec
// (VP9 for WebM, GIF for .gif).
const AVCodec* ChooseEncoder(const AVOutputFormat* format, const std::string& wanted) {
    if (!wanted.empty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(wanted.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
            throw UsageError("unknown video encoder '" + wanted + "'");
        return codec;
    }
    bool takesH264 = Takes(format, AV_CODEC_ID_H264);
    const AVCodec* codec = takesH264 ? avcodec_find_encoder_by_name("libx264") : nullptr;
    if (!codec) codec = avcodec_find_encoder(takesH264 ? AV_CODEC_ID_H264 : format->video_codec);
    if (!codec)
        throw HostError(std::string("this FFmpeg has no encoder for ") +
                        avcodec_get_name(takesH264 ? AV_CODEC_ID_H264 : format->video_codec) +
                        ", the video codec of the " + format->name +
                        " format: name one with --encoder");
    return codec;
}

bool Supports(const AVCodec* codec, AVPixelFormat format) {
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format) return true;
    return false;
}

// Codecs whose players (browsers, phones, televisions) reliably decode only
// their 8-bit 4:2:0 profiles.
bool IsDeliveryCodec(AVCodecID id) {
    return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC || id == AV_CODEC_ID_VP9 ||
           id == AV_CODEC_ID_AV1;
}

bool Is8Bit420(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && !IsRgbFormat(format) && desc->nb_components >= 3 && desc->comp[0].depth == 8 &&
           desc->log2_chroma_w == 1 && desc->log2_chroma_h == 1;
}

AVPixelFormat PlayableFormat(const AVCodec* codec, AVPixelFormat source) {
    if (Is8Bit420(source) && Supports(codec, source)) return source;
    if (Supports(codec, AV_PIX_FMT_YUV420P)) return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
        if (Is8Bit420(*p)) return *p;
    return AV_PIX_FMT_NONE;
}

std::string Describe(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc) return "an unknown pixel format";
    std::string text =
        std::string(desc->name) + " (" + std::to_string(desc->comp[0].depth) + "-bit";
    if (IsRgbFormat(format)) return text + " RGB)";
    int w = desc->log2_chroma_w, h = desc->log2_chroma_h;
    const char* chroma = w == 0 && h == 0   ? "4:4:4"
                         : w == 1 && h == 0 ? "4:2:2"
                         : w == 1 && h == 1 ? "4:2:0"
                                            : "subsampled";
    return text + " " + chroma + ")";
}

AVPixelFormat ChoosePixelFormat(const AVCodec* codec, const VideoFormat& source,
                                const std::string& wanted, std::vector<std::string>* notes) {
    if (!wanted.empty()) {
        AVPixelFormat format = av_get_pix_fmt(wanted.c_str());
        if (format == AV_PIX_FMT_NONE) throw UsageError("unknown pixel format '" + wanted + "'");
        if (!Supports(codec, format))
            throw UsageError("the encoder " + std::string(codec->name) +
                             " does not take the pixel format " + wanted);
        return format;
    }
    if (IsDeliveryCodec(codec->id) && codec->id != AV_CODEC_ID_H264 &&
        IsHdrTransfer(source.colorTransfer) && Supports(codec, AV_PIX_FMT_YUV420P10)) {
        if (source.pixelFormat != AV_PIX_FMT_YUV420P10)
            notes->push_back("the source's " + Describe(source.pixelFormat) + " is encoded as " +
                             Describe(AV_PIX_FMT_YUV420P10) +
                             ", as HDR video needs; --pix-fmt chooses another");
        return AV_PIX_FMT_YUV420P10;
    }
    if (IsDeliveryCodec(codec->id)) {
        AVPixelFormat playable = PlayableFormat(codec, source.pixelFormat);
        if (playable != AV_PIX_FMT_NONE) {
            if (!Is8Bit420(source.pixelFormat))
                notes->push_back("the source's " + Describe(source.pixelFormat) +
                                 " is encoded as " + Describe(playable) +
                                 ", which every player plays; --pix-fmt chooses another");
            return playable;
        }
    }
    if (Supports(codec, source.pixelFormat)) return source.pixelFormat;
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source.pixelFormat, 0, nullptr);
}

// The encoder's colour tags: those of the source, except where the samples
// change kind. YUV made from RGB carries the matrix and the limited range
// the conversion used; RGB made from YUV is full range.
void SetColours(AVCodecContext* c, const VideoFormat& source) {
    c->color_primaries = source.colorPrimaries;
    c->color_trc = source.colorTransfer;
    c->chroma_sample_location = source.chromaLocation;
    c->colorspace = source.colorSpace;
    c->color_range = source.colorRange;
    bool rgbSource = IsRgbFormat(source.pixelFormat) || source.colorSpace == AVCOL_SPC_RGB;
    if (IsRgbFormat(c->pix_fmt)) {
        if (!rgbSource) {
            c->colorspace = AVCOL_SPC_RGB;
            c->color_range = AVCOL_RANGE_JPEG;
        }
    } else if (rgbSource) {
        c->colorspace = GuessedMatrix(c->height);
        c->color_range = AVCOL_RANGE_MPEG;
        c->chroma_sample_location = AVCHROMA_LOC_UNSPECIFIED;
    }
}

// Subsampled chroma needs sizes in whole chroma samples: the last column or
// row is cropped, and the pixel aspect stretched to keep the picture's shape.
void FitToChroma(AVCodecContext* c, const VideoFormat& source, std::vector<std::string>* notes) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c->pix_fmt);
    int width = source.width >> desc->log2_chroma_w << desc->log2_chroma_w;
    int height = source.height >> desc->log2_chroma_h << desc->log2_chroma_h;
    c->width = width;
    c->height = height;
    c->sample_aspect_ratio = source.sampleAspectRatio;
    if (width == source.width && height == source.height) return;
    if (width <= 0 || height <= 0)
        throw HostError("the video is " + std::to_string(source.width) + "x" +
                        std::to_string(source.height) + ", too small for " + desc->name);
    AVRational sar = source.sampleAspectRatio.num > 0 ? source.sampleAspectRatio : AVRational{1, 1};
    av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den,
              int64_t{sar.num} * source.width * height, int64_t{sar.den} * source.height * width,
              INT_MAX);
    notes->push_back("the video is " + std::to_string(source.width) + "x" +
                     std::to_string(source.height) + ", which " + desc->name +
                     " cannot hold: the last " +
                     (width != source.width && height != source.height ? "column and row are"
                      : width != source.width                          ? "column is"
                                                                       : "row is") +
                     " cropped (" + std::to_string(width) + "x" + std::to_string(height) +
                     ", display aspect kept)");
}

const char* HdrTransferName(AVColorTransferCharacteristic transfer) {
    return transfer == AVCOL_TRC_SMPTE2084 ? "PQ" : "HLG";
}

// x265's HDR10 parameters for the source's levels: chromaticities in
// 1/50000, luminance in 1/10000 cd/m²; "" where the source has none.
std::string X265HdrParams(const VideoFormat& source) {
    std::string params;
    const AVMasteringDisplayMetadata& display = source.masteringDisplay;
    if (display.has_primaries && display.has_luminance) {
        const auto scaled = [](AVRational value, int scale) {
            return std::to_string(av_rescale(value.num, scale, value.den));
        };
        const auto point = [&](const char* name, const AVRational* xy) {
            return std::string(name) + "(" + scaled(xy[0], 50000) + "," + scaled(xy[1], 50000) +
                   ")";
        };
        // x265 lists green, blue, red; the record red, green, blue.
        params += ":master-display=" + point("G", display.display_primaries[1]) +
                  point("B", display.display_primaries[2]) +
                  point("R", display.display_primaries[0]) + point("WP", display.white_point) +
                  "L(" + scaled(display.max_luminance, 10000) + "," +
                  scaled(display.min_luminance, 10000) + ")";
    }
    const AVContentLightMetadata& light = source.contentLight;
    if (light.MaxCLL > 0 || light.MaxFALL > 0)
        params += ":max-cll=" + std::to_string(light.MaxCLL) + "," + std::to_string(light.MaxFALL);
    // x265 repeats the headers with these levels in any case, with a warning
    // of its own on the terminal unless asked to.
    if (!params.empty()) params += ":repeat-headers=1";
    return params;
}

bool HasOption(AVCodecContext* context, const char* name) {
    return context->priv_data &&
           av_opt_find(context->priv_data, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN) != nullptr;
}
// What of the HDR levels the output keeps, as the note lists it after the
// colour description: only what the source has.
std::string HdrLevelsKept(const VideoFormat& source) {
    const bool display =
        source.masteringDisplay.has_primaries || source.masteringDisplay.has_luminance;
    const bool light = source.contentLight.MaxCLL > 0 || source.contentLight.MaxFALL > 0;
    if (display && light) return ", mastering display and content light levels";
    if (display) return " and mastering display";
    if (light) return " and content light levels";
    return "";
}

}  // namespace

const AVCodec* ChooseVideoEncoder(const AVOutputFormat* format, const VideoFormat& source,
                                  const EncoderSettings& settings, std::string* hdrNote) {
    const AVCodec* codec =
        settings.encoder.empty() ? HdrEncoder(format, source, settings) : nullptr;
    if (!codec) return ChooseEncoder(format, settings.encoder);
    *hdrNote = std::string("HDR video (") + HdrTransferName(source.colorTransfer) +
               "): encoded as HEVC Main10 with libx265, its colour description" +
               HdrLevelsKept(source) + " kept; --encoder and --pix-fmt choose another";
    return codec;
}

void ConfigureEncoder(AVCodecContext* c, const AVCodec* codec, const VideoFormat& source,
                      const EncoderSettings& settings, bool globalHeader,
                      std::vector<std::string>* notes) {
    c->pix_fmt = ChoosePixelFormat(codec, source, settings.pixelFormat, notes);
    if (c->pix_fmt == AV_PIX_FMT_NONE)
        throw HostError("the encoder " + std::string(codec->name) +
                        " takes no usable pixel format");
    FitToChroma(c, source, notes);
    c->time_base = source.timeBase;
    if (source.frameRate.num > 0 && source.frameRate.den > 0) c->framerate = source.frameRate;
    SetColours(c, source);
    // A raw frame is one copy into its packet: frame threads would add a
    // hand-over and a packet buffer per thread to it, and nothing else.
    c->thread_count = codec->id == AV_CODEC_ID_RAWVIDEO ? 1 : 0;
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    bool hasCrf = HasOption(c, "crf");
    if (settings.crf >= 0 && !hasCrf)
        throw UsageError("the encoder " + std::string(codec->name) + " has no --crf setting");
    bool vp9 = codec->id == AV_CODEC_ID_VP9;
    if (hasCrf) {
        av_opt_set_int(c->priv_data, "crf",
                       settings.crf >= 0 ? settings.crf
                       : vp9             ? kDefaultVp9Crf
                                         : kDefaultCrf,
                       0);
        // libvpx caps the quality at its default bit rate unless told none.
        if (vp9) c->bit_rate = 0;
    }
    if (HasOption(c, "row-mt")) av_opt_set_int(c->priv_data, "row-mt", 1, 0);
    // libx265 prints its banner and settings itself, past FFmpeg's log, and
    // takes HDR's levels only as its own parameters.
    if (HasOption(c, "x265-params")) {
        std::string params = settings.quiet ? "log-level=error" : "log-level=warning";
        if (IsHdrTransfer(c->color_trc)) params += X265HdrParams(source);
        av_opt_set(c->priv_data, "x265-params", params.c_str(), 0);
    }
    if (!settings.preset.empty()) {
        if (!HasOption(c, "preset"))
            throw UsageError("--preset does not apply to the encoder " + std::string(codec->name) +
                             ", which has no presets: leave --preset out, or choose an encoder "
                             "that has them with --encoder (libx264, libx265)");
        if (!TakesPreset(codec, settings.preset) ||
            av_opt_set(c->priv_data, "preset", settings.preset.c_str(), 0) < 0)
            throw UsageError("the encoder " + std::string(codec->name) + " has no preset '" +
                             settings.preset + "'" + PresetHint(codec));
    }
}

// The levels as the stream's side data, which the muxers write into the
// container (Matroska's colour element, MP4's mdcv and clli boxes).
void AddHdrLevels(AVStream* stream, const VideoFormat& source) {
    const auto add = [stream](AVPacketSideDataType type, const void* record, size_t size) {
        auto* data = static_cast<uint8_t*>(av_malloc(size));
        if (!data) throw HostError("out of memory");
        std::memcpy(data, record, size);
        if (av_stream_add_side_data(stream, type, data, size) < 0) {
            av_free(data);
            throw HostError("out of memory");
        }
    };
    if (source.masteringDisplay.has_primaries || source.masteringDisplay.has_luminance)
        add(AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &source.masteringDisplay,
            sizeof(AVMasteringDisplayMetadata));
    if (source.contentLight.MaxCLL > 0 || source.contentLight.MaxFALL > 0)
        add(AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &source.contentLight, sizeof(AVContentLightMetadata));
}
