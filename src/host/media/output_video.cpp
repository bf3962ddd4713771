#include "host/media/output_video.h"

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
#include "host/media/text_track_conversion.h"
#include "host/run/cancellation.h"
#include "host/run/host_error.h"
#include "host/run/usage_error.h"

namespace {
constexpr int kDefaultCrf = 20;     // x264, x265: visually close to the source
constexpr int kDefaultVp9Crf = 31;  // libvpx's scale runs to 63

// Muxers that take a video stream only as a still picture.
bool HoldsNoVideo(const AVOutputFormat* format) {
    return format->video_codec == AV_CODEC_ID_NONE || !std::strcmp(format->name, "mp3") ||
           !std::strcmp(format->name, "image2");
}

OutputFormatPtr MakeContainer(const std::string& finalPath, const std::string& container) {
    // Asked first, so that a name no muxer takes is the host's message
    // alone, without libavformat's own.
    const AVOutputFormat* muxer =
        av_guess_format(container.empty() ? nullptr : container.c_str(),
                        container.empty() ? finalPath.c_str() : nullptr, nullptr);
    if (!muxer) {
        if (!container.empty()) throw UsageError("unknown output format '" + container + "'");
        throw UsageError("cannot tell the container format from the name '" + finalPath +
                         "': use an extension such as .mp4 or .mkv, or --format NAME");
    }
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, muxer, nullptr, finalPath.c_str());
    if (rc < 0 || !raw)
        throw HostError("cannot set up the " + std::string(muxer->name) + " output");
    OutputFormatPtr format(raw);
    if (HoldsNoVideo(raw->oformat))
        throw HostError("cannot write '" + finalPath + "': the " + raw->oformat->name +
                        " format holds no video; use .mp4, .mkv, .mov, .ts or .webm" +
                        (std::strcmp(raw->oformat->name, "image2") ? ""
                                                                   : " (subburn preview writes "
                                                                     "a single picture)"));
    return format;
}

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
    return params;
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

// "audio #1 (aac, eng)", "subtitle #3 (subrip, fre, \"Forced\")".
std::string StreamName(const AVStream* stream) {
    std::string name = std::string(av_get_media_type_string(stream->codecpar->codec_type)) + " #" +
                       std::to_string(stream->index) + " (" +
                       avcodec_get_name(stream->codecpar->codec_id);
    for (const char* key : {"language", "title"}) {
        const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
        if (!entry || !*entry->value) continue;
        name +=
            std::string(", ") +
            (std::strcmp(key, "title") ? entry->value : "\"" + std::string(entry->value) + "\"");
    }
    return name + ")";
}

// MPEG-TS answers no codec query, and carries DVB's subtitles only.
bool HoldsSubtitles(const AVOutputFormat* format, AVCodecID codec) {
    if (!std::strcmp(format->name, "mpegts"))
        return codec == AV_CODEC_ID_DVB_SUBTITLE || codec == AV_CODEC_ID_DVB_TELETEXT;
    return avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// Why a subtitle stream is left out of the output, or "" when it is kept:
// copied, or converted into `target` when that is not AV_CODEC_ID_NONE.
std::string SubtitlesLeftOutBecause(const AVOutputFormat* format, const AVStream* stream,
                                    bool segment, bool burnt, AVCodecID target) {
    const AVCodecID codec = stream->codecpar->codec_id;
    if (burnt) return "it is burnt into the picture (--keep-burnt-track keeps it)";
    if (segment) return "a segment does not carry subtitle tracks";
    if (!HoldsSubtitles(format, codec) && target == AV_CODEC_ID_NONE)
        return std::string("the ") + format->name + " container cannot hold " +
               avcodec_get_name(codec);
    return "";
}

// The muxers that write chapters: Matroska and WebM, the MP4 family, Ogg.
bool HoldsChapters(const AVOutputFormat* format) {
    const std::string name = format->name;
    return name == "matroska" || name == "webm" || name == "mp4" || name == "mov" ||
           name == "ipod" || name == "3gp" || name == "ismv" || name == "ogg";
}

// A copy of `chapter` at the end of the output's chapters.
bool AddChapter(AVFormatContext* output, const AVChapter& chapter) {
    auto* copy = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!copy) return false;
    copy->id = chapter.id;
    copy->time_base = chapter.time_base;
    copy->start = chapter.start;
    copy->end = chapter.end;
    auto** grown = static_cast<AVChapter**>(
        av_realloc_array(output->chapters, output->nb_chapters + 1, sizeof(AVChapter*)));
    if (grown) output->chapters = grown;
    if (!grown || av_dict_copy(&copy->metadata, chapter.metadata, 0) < 0) {
        av_dict_free(&copy->metadata);
        av_free(copy);
        return false;
    }
    output->chapters[output->nb_chapters++] = copy;
    return true;
}

// The encoder's complaint is not shown when another attempt follows.
int OpenQuietly(AVCodecContext* context, const AVCodec* codec, bool quietly) {
    int level = av_log_get_level();
    if (quietly) av_log_set_level(AV_LOG_FATAL);
    int rc = avcodec_open2(context, codec, nullptr);
    av_log_set_level(level);
    return rc;
}

bool HasOption(AVCodecContext* context, const char* name) {
    return context->priv_data &&
           av_opt_find(context->priv_data, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN) != nullptr;
}
}  // namespace

OutputVideo::OutputVideo(const std::string& finalPath, const std::string& writePath,
                         const std::string& container)
    : finalPath_(finalPath),
      writePath_(writePath),
      format_(MakeContainer(finalPath, container)),
      packet_(MakePacket()) {
    if (!packet_) throw HostError("out of memory");
    // Muxers that reopen their file (mp4's faststart) must find the bytes
    // where they are written.
    AVFormatContext* raw = format_.get();
    av_freep(&raw->url);
    raw->url = av_strdup(writePath.c_str());
    if (!raw->url) throw HostError("out of memory");
}

std::vector<std::string> OutputVideo::AddVideo(const VideoFormat& source,
                                               const EncoderSettings& settings) {
    std::vector<std::string> notes;
    const AVCodec* codec =
        settings.encoder.empty() ? HdrEncoder(format_->oformat, source, settings) : nullptr;
    if (codec)
        hdrEncoderNote_ = std::string("HDR video (") + HdrTransferName(source.colorTransfer) +
                          "): encoded as HEVC Main10 with libx265, its colour description, "
                          "mastering display and content light levels kept; --encoder and "
                          "--pix-fmt choose another";
    else
        codec = ChooseEncoder(format_->oformat, settings.encoder);
    if (avformat_query_codec(format_->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
        throw HostError("cannot write '" + finalPath_ + "': the " + format_->oformat->name +
                        " format cannot hold " + avcodec_get_name(codec->id) +
                        " video (the encoder " + codec->name + ")");
    video_.reset(avcodec_alloc_context3(codec));
    if (!video_) throw HostError("out of memory");
    ConfigureVideoEncoder(codec, source, settings, &notes);
    bool frameRateKnown = source.frameRate.num > 0 && source.frameRate.den > 0;
    bool canRetry = frameRateKnown && av_cmp_q(source.timeBase, av_inv_q(source.frameRate)) != 0;
    int rc = OpenQuietly(video_.get(), codec, canRetry);
    if (rc < 0 && canRetry) {
        // Some encoders (MPEG-2, MPEG-4) take only a time base of one tick
        // per frame; the frames' times are rescaled to it.
        video_.reset(avcodec_alloc_context3(codec));
        if (!video_) throw HostError("out of memory");
        std::vector<std::string> again;
        ConfigureVideoEncoder(codec, source, settings, &again);
        video_->time_base = av_inv_q(source.frameRate);
        rc = avcodec_open2(video_.get(), codec, nullptr);
    }
    if (rc < 0)
        throw HostError("cannot open the video encoder " + std::string(codec->name) + ": " +
                        AvError(rc));
    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!videoStream_ || avcodec_parameters_from_context(videoStream_->codecpar, video_.get()) < 0)
        throw HostError("out of memory");
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    videoStream_->sample_aspect_ratio = video_->sample_aspect_ratio;
    if (IsHdrTransfer(video_->color_trc)) AddHdrLevels(videoStream_, source);
    return notes;
}

void OutputVideo::AddReadyVideo(const AVCodecParameters* parameters, AVRational timeBase) {
    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!videoStream_ || avcodec_parameters_copy(videoStream_->codecpar, parameters) < 0)
        throw HostError("out of memory");
    sourceTimeBase_ = timeBase;
    videoStream_->time_base = timeBase;
    videoStream_->sample_aspect_ratio = parameters->sample_aspect_ratio;
}

void OutputVideo::ConfigureVideoEncoder(const AVCodec* codec, const VideoFormat& source,
                                        const EncoderSettings& settings,
                                        std::vector<std::string>* notes) {
    AVCodecContext* c = video_.get();
    c->pix_fmt = ChoosePixelFormat(codec, source, settings.pixelFormat, notes);
    if (c->pix_fmt == AV_PIX_FMT_NONE)
        throw HostError("the encoder " + std::string(codec->name) +
                        " takes no usable pixel format");
    FitToChroma(c, source, notes);
    sourceWidth_ = source.width;
    sourceHeight_ = source.height;
    sourceTimeBase_ = source.timeBase;
    c->time_base = source.timeBase;
    if (source.frameRate.num > 0 && source.frameRate.den > 0) c->framerate = source.frameRate;
    SetColours(c, source);
    // A raw frame is one copy into its packet: frame threads would add a
    // hand-over and a packet buffer per thread to it, and nothing else.
    c->thread_count = codec->id == AV_CODEC_ID_RAWVIDEO ? 1 : 0;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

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

VideoFormat OutputVideo::EncodedFormat(const VideoFormat& source) const {
    VideoFormat encoded = source;
    encoded.pixelFormat = video_->pix_fmt;
    encoded.colorSpace = video_->colorspace;
    encoded.colorRange = video_->color_range;
    return encoded;
}

void OutputVideo::CopyMetadataFrom(const AVFormatContext* input, const AVStream* video) {
    av_dict_copy(&format_->metadata, input->metadata, 0);
    // Tags that describe the old encoding would be wrong for the new one.
    av_dict_set(&format_->metadata, "encoder", nullptr, 0);
    if (videoStream_) {
        av_dict_copy(&videoStream_->metadata, video->metadata, 0);
        av_dict_set(&videoStream_->metadata, "encoder", nullptr, 0);
        av_dict_set(&videoStream_->metadata, "DURATION", nullptr, 0);
        videoStream_->disposition = video->disposition;
    }
}

std::vector<std::string> OutputVideo::AddAudioFrom(const AVFormatContext* input) {
    std::vector<std::string> notes;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        std::string note;
        auto route = AudioRoute::Create(format_.get(), stream, &note);
        if (!note.empty()) notes.push_back(note);
        (route ? kept_ : dropped_).push_back(StreamName(stream));
        if (route) audioRoutes_[static_cast<int>(i)] = std::move(route);
    }
    return notes;
}

std::vector<std::string> OutputVideo::AddSubtitlesFrom(const AVFormatContext* input, bool segment,
                                                       const BurntTrack& burnt) {
    std::vector<std::string> notes;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        const std::string name = StreamName(stream);
        const bool isBurnt = static_cast<int>(i) == burnt.streamIndex;
        const bool holds = HoldsSubtitles(format_->oformat, stream->codecpar->codec_id);
        const AVCodecID target = segment || holds
                                     ? AV_CODEC_ID_NONE
                                     : TextTrackConversion::TargetFor(format_->oformat, stream);
        std::string why = SubtitlesLeftOutBecause(format_->oformat, stream, segment,
                                                  isBurnt && !burnt.keep, target);
        std::unique_ptr<TextTrackConversion> conversion;
        if (why.empty() && target != AV_CODEC_ID_NONE)
            conversion = TextTrackConversion::Create(stream, target, &why);
        if (!why.empty()) {
            dropped_.push_back(name);
            // Leaving the burnt track out is what was asked for: no warning.
            const std::string said = name + " is left out: " + why;
            if (isBurnt && !burnt.keep)
                burntTrackNote_ = said;
            else
                notes.push_back(said);
            continue;
        }
        AVStream* copy = avformat_new_stream(format_.get(), nullptr);
        if (!copy) throw HostError("out of memory");
        if (conversion) {
            conversion->WriteInto(copy);
            notes.push_back(name + " is kept as " + avcodec_get_name(target) + ", the text the " +
                            format_->oformat->name + " container holds");
        } else if (avcodec_parameters_copy(copy->codecpar, stream->codecpar) < 0) {
            throw HostError("out of memory");
        } else {
            copy->codecpar->codec_tag = 0;
            copy->time_base = stream->time_base;
        }
        copy->disposition = stream->disposition;
        // A burnt track kept as a soft one would show the text twice where
        // a player picks the default track.
        if (isBurnt) copy->disposition &= ~AV_DISPOSITION_DEFAULT;
        av_dict_copy(&copy->metadata, stream->metadata, 0);
        av_dict_set(&copy->metadata, "DURATION", nullptr, 0);
        subtitleStreams_[static_cast<int>(i)] = {stream->time_base, copy, std::move(conversion)};
        kept_.push_back(name);
    }
    return notes;
}

std::vector<std::string> OutputVideo::CopyChaptersFrom(const AVFormatContext* input, bool segment) {
    if (input->nb_chapters == 0) return {};
    const std::string name =
        std::to_string(input->nb_chapters) + (input->nb_chapters == 1 ? " chapter" : " chapters");
    const std::string why =
        segment ? "a segment does not carry chapters"
        : !HoldsChapters(format_->oformat)
            ? std::string("the ") + format_->oformat->name + " container cannot hold chapters"
            : "";
    if (!why.empty()) {
        dropped_.push_back(name);
        return {name + " left out: " + why};
    }
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* from = input->chapters[i];
        if (!AddChapter(format_.get(), *from)) throw HostError("out of memory");
    }
    kept_.push_back(name);
    return {};
}

void OutputVideo::AddGeneratedAudio(int sampleRate, const AVChannelLayout& layout) {
    AVCodecID codec = AudioRoute::DefaultCodec(format_->oformat);
    if (codec == AV_CODEC_ID_NONE) return;
    bool globalHeader = format_->oformat->flags & AVFMT_GLOBALHEADER;
    generatedAudio_ = std::make_unique<AudioEncoder>(codec, sampleRate, layout, globalHeader);
    generatedStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!generatedStream_ ||
        avcodec_parameters_from_context(generatedStream_->codecpar, generatedAudio_->context()) < 0)
        throw HostError("out of memory");
    generatedStream_->time_base = generatedAudio_->context()->time_base;
}

void OutputVideo::Start() {
    AVFormatContext* f = format_.get();
    if (!(f->oformat->flags & AVFMT_NOFILE)) {
        AVIOInterruptCB interrupt{CancelInterruptCallback, nullptr};
        int rc = avio_open2(&f->pb, writePath_.c_str(), AVIO_FLAG_WRITE, &interrupt, nullptr);
        if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    }
    AVDictionary* options = nullptr;
    // MP4 moves its index to the front for players that stream it; into a
    // pipe, which cannot go back, it writes fragments instead, its index
    // held back until the first packets (AC-3 needs one for its header).
    if (!std::string(f->oformat->name).compare(0, 3, "mov") ||
        std::string(f->oformat->name).find("mp4") != std::string::npos) {
        bool seekable = f->pb && (f->pb->seekable & AVIO_SEEKABLE_NORMAL);
        av_dict_set(
            &options, "movflags",
            seekable ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof+delay_moov", 0);
    }
    int rc = avformat_write_header(f, &options);
    av_dict_free(&options);
    if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    started_ = true;
}

AVFrame* OutputVideo::ConvertForEncoder(AVFrame* frame) {
    AVCodecContext* c = video_.get();
    if (frame->width == c->width && frame->height == c->height && frame->format == c->pix_fmt)
        return frame;
    if (!converted_) {
        converted_ = MakeFrame();
        if (!converted_) throw HostError("out of memory");
        converted_->format = c->pix_fmt;
        converted_->width = c->width;
        converted_->height = c->height;
        if (av_frame_get_buffer(converted_.get(), 0) < 0) throw HostError("out of memory");
    }
    if (av_frame_make_writable(converted_.get()) < 0) throw HostError("out of memory");
    converted_->colorspace = c->colorspace;
    converted_->color_range = c->color_range;
    // Frames of the source's size lose the cropped edge; others are scaled.
    bool sourceSize = frame->width == sourceWidth_ && frame->height == sourceHeight_;
    converter_.Convert(frame, sourceSize ? c->width : frame->width,
                       sourceSize ? c->height : frame->height, converted_.get());
    av_frame_copy_props(converted_.get(), frame);
    converted_->colorspace = c->colorspace;
    converted_->color_range = c->color_range;
    converted_->sample_aspect_ratio = c->sample_aspect_ratio;
    return converted_.get();
}

int64_t OutputVideo::NextVideoPts(int64_t pts) {
    constexpr int64_t kLargestJumpUs = 10 * 1000000;
    constexpr int kStraysBeforeNewTimeline = 5;
    if (lastPts_ == AV_NOPTS_VALUE) {
        lastPts_ = pts == AV_NOPTS_VALUE ? 0 : pts;
        return lastPts_;
    }
    AVRational rate = video_->framerate;
    int64_t step = rate.num > 0 && rate.den > 0
                       ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), video_->time_base))
                       : 1;
    int64_t expected = lastPts_ + step;
    // Encoders need strictly rising times. A missing or backward time, or a
    // jump far off the timeline (a damaged file), continues from the frame
    // before; a stream that really jumps forward is followed after a few
    // frames.
    bool keep = pts != AV_NOPTS_VALUE && pts > lastPts_;
    if (keep) {
        int64_t jumpUs = av_rescale_q(pts - expected, video_->time_base, AV_TIME_BASE_Q);
        if (jumpUs > kLargestJumpUs && strayVideoRun_ < kStraysBeforeNewTimeline) keep = false;
    }
    strayVideoRun_ = keep ? 0 : strayVideoRun_ + 1;
    lastPts_ = keep ? pts : expected;
    return lastPts_;
}

void OutputVideo::WriteVideo(AVFrame* frame) {
    AVFrame* out = ConvertForEncoder(frame);
    int64_t pts =
        out->best_effort_timestamp != AV_NOPTS_VALUE ? out->best_effort_timestamp : out->pts;
    if (pts != AV_NOPTS_VALUE) pts = av_rescale_q(pts, sourceTimeBase_, video_->time_base);
    out->pts = NextVideoPts(pts);
    out->pict_type = AV_PICTURE_TYPE_NONE;
    EncodeVideo(out);
}

void OutputVideo::WriteReadyVideo(AVPacket* packet) {
    av_packet_rescale_ts(packet, sourceTimeBase_, videoStream_->time_base);
    packet->stream_index = videoStream_->index;
    WritePacket(packet);
}

void OutputVideo::EncodeVideo(const AVFrame* frame) {
    int rc = avcodec_send_frame(video_.get(), frame);
    if (rc < 0 && rc != AVERROR_EOF) throw HostError("video encoding failed: " + AvError(rc));
    for (;;) {
        rc = avcodec_receive_packet(video_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) throw HostError("video encoding failed: " + AvError(rc));
        av_packet_rescale_ts(packet_.get(), video_->time_base, videoStream_->time_base);
        packet_->stream_index = videoStream_->index;
        WritePacket(packet_.get());
    }
}

void OutputVideo::WritePacket(AVPacket* packet) {
    int rc = av_interleaved_write_frame(format_.get(), packet);
    if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
}

void OutputVideo::WriteGeneratedPacket(AVPacket* packet) {
    av_packet_rescale_ts(packet, generatedAudio_->context()->time_base,
                         generatedStream_->time_base);
    packet->stream_index = generatedStream_->index;
    WritePacket(packet);
}

void OutputVideo::WriteInputPacket(AVPacket* packet) {
    if (auto subtitle = subtitleStreams_.find(packet->stream_index);
        subtitle != subtitleStreams_.end()) {
        const CopiedStream& copy = subtitle->second;
        if (copy.conversion) {
            copy.conversion->Write(packet, [this](AVPacket* p) { WritePacket(p); });
            return;
        }
        av_packet_rescale_ts(packet, copy.inputTimeBase, copy.output->time_base);
        packet->stream_index = copy.output->index;
        packet->pos = -1;
        WritePacket(packet);
        return;
    }
    auto route = audioRoutes_.find(packet->stream_index);
    if (route == audioRoutes_.end()) return;
    route->second->Write(packet, [this](AVPacket* p) { WritePacket(p); });
}

void OutputVideo::WriteAudioFrame(const AVFrame* frame) {
    if (!generatedAudio_) return;
    generatedAudio_->Write(frame, generatedAudio_->context()->time_base,
                           [this](AVPacket* p) { WriteGeneratedPacket(p); });
}

int64_t OutputVideo::droppedAudioPackets() const {
    int64_t dropped = 0;
    for (const auto& route : audioRoutes_) dropped += route.second->droppedPackets();
    return dropped;
}

std::string OutputVideo::videoEncoderName() const { return video_ ? video_->codec->name : ""; }

void OutputVideo::Finish() {
    if (!started_) throw HostError("internal: output finished before it started");
    if (video_) EncodeVideo(nullptr);
    auto write = [this](AVPacket* p) { WritePacket(p); };
    for (auto& route : audioRoutes_) route.second->Finish(write);
    if (generatedAudio_) {
        generatedAudio_->Finish([this](AVPacket* p) { WriteGeneratedPacket(p); });
    }
    int rc = av_write_trailer(format_.get());
    if (rc < 0) throw HostError("cannot finish '" + finalPath_ + "': " + AvError(rc));
    if (format_->pb && !(format_->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_closep(&format_->pb);
        if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    }
}
