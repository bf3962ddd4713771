#include "host/smart/run_encoder.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/run/host_error.h"
#include "host/smart/smart_fallback.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {
// More reference frames cost speed and add little to short runs.
constexpr int kMostRefs = 4;

const char* X264ProfileName(int profile) {
    switch (profile & ~FF_PROFILE_H264_CONSTRAINED) {
        case FF_PROFILE_H264_BASELINE:
            return "baseline";
        case FF_PROFILE_H264_MAIN:
            return "main";
        case FF_PROFILE_H264_HIGH:
            return "high";
        case FF_PROFILE_H264_HIGH_10:
            return "high10";
        case FF_PROFILE_H264_HIGH_422:
            return "high422";
        case FF_PROFILE_H264_HIGH_444_PREDICTIVE:
            return "high444";
        default:
            return nullptr;
    }
}

bool Supports(const AVCodec* codec, AVPixelFormat format) {
    for (const AVPixelFormat* p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format) return true;
    return false;
}

// An id for the runs' sequence and picture sets (x264 gives both the same)
// that no set of the source uses; -1 when all are taken.
int FreeH264SetId(const GopIndex& index) {
    std::set<int> taken;
    for (const NalUnit& unit : index.parameterSets) {
        const H264Sequence sequence = ReadH264Sequence(unit);
        if (sequence.valid) taken.insert(sequence.id);
        if (const int pps = ReadH264PictureSetId(unit); pps >= 0) taken.insert(pps);
    }
    for (int id = 0; id < 32; ++id)
        if (!taken.count(id)) return id;
    return -1;
}

// The source's largest reference count, 0 when unknown.
int H264Refs(const GopIndex& index) {
    int refs = 0;
    for (const NalUnit& unit : index.parameterSets) {
        const H264Sequence sequence = ReadH264Sequence(unit);
        if (sequence.valid) refs = std::max(refs, sequence.maxRefFrames);
    }
    return refs;
}

// B-frames as deep as the source reorders: none, one level, or the
// preset's pyramid.
std::string ReorderParams(bool hevc, int depth) {
    if (depth == 0) return "bframes=0";
    if (depth == 1) return hevc ? "b-pyramid=0" : "b-pyramid=none";
    return "";
}

// The runs' preset when --preset gives none: the cheapest that keeps the
// re-encoded frames as close to the source as slower ones, measured with
// bench/compare-run-presets (see docs/smart-burn.md): x265 superfast costs
// 0.42x medium's CPU time at 0.9 dB less PSNR against the source, x264
// veryfast 0.44x medium's at 1.4 dB less, both at --crf 16 and above 47 dB.
const char* DefaultRunPreset(AVCodecID codec) {
    return codec == AV_CODEC_ID_HEVC ? "superfast" : "veryfast";
}

void Join(std::string* params, const std::string& more) {
    if (more.empty()) return;
    if (!params->empty()) *params += ':';
    *params += more;
}
}  // namespace

RunEncoding RunEncoding::For(const GopIndex& index, const AVCodecParameters* source,
                             const VideoFormat& format, const EncoderSettings& settings,
                             bool globalHeader, std::string* why) {
    RunEncoding e;
    const bool hevc = index.codec == AV_CODEC_ID_HEVC;
    const char* encoderName = hevc ? "libx265" : "libx264";
    e.codec = avcodec_find_encoder_by_name(encoderName);
    if (!e.codec) {
        *why = std::string("this FFmpeg has no ") + encoderName;
        return e;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format.pixelFormat);
    if (!desc || !(desc->comp[0].depth == 8 || desc->comp[0].depth == 10) ||
        !Supports(e.codec, format.pixelFormat)) {
        *why = std::string("its pixel format ") + (desc ? desc->name : "(unknown)") + " is not " +
               "8- or 10-bit YUV that " + encoderName + " takes";
        return e;
    }
    e.format = format;
    e.profile = source->profile;
    e.level = source->level;
    e.crf = settings.crf >= 0 ? settings.crf : kSmartDefaultCrf;
    e.preset = settings.preset.empty() ? DefaultRunPreset(index.codec) : settings.preset;
    e.globalHeader = globalHeader;
    Join(&e.params, ReorderParams(hevc, index.reorderDepth));
    if (hevc) {
        // Headers in every keyframe: the runs' sets carry the source's ids.
        Join(&e.params, "open-gop=0:repeat-headers=1:log-level=error");
        if (e.level > 0) {
            char level[32];
            std::snprintf(level, sizeof(level), "level-idc=%d.%d", e.level / 30, e.level % 30 / 3);
            Join(&e.params, level);
        }
    } else {
        const char* profile = X264ProfileName(e.profile);
        const int id = FreeH264SetId(index);
        if (!profile || id < 0) {
            *why = profile ? "its parameter sets take every id"
                           : "its H.264 profile is not one x264 writes";
            return e;
        }
        e.profileName = profile;
        e.refs = std::min(H264Refs(index), kMostRefs);
        Join(&e.params, "sps-id=" + std::to_string(id));
    }
    // Opening one shows what a run will be, before anything is written.
    try {
        // With a global header, whatever the container, so that the sets
        // are at hand for the stream's keyframes.
        RunEncoding headed = e;
        headed.globalHeader = true;
        const CodecContextPtr probe = headed.Open();
        e.headers.assign(probe->extradata, probe->extradata + probe->extradata_size);
    } catch (const HostError& error) {
        *why = error.what();
    }
    return e;
}

namespace {
// The most threads each encoder opens with: x265 refuses more frame threads
// than its X265_MAX_FRAME_THREADS (16), and x264 advises against more than
// 16, which cost quality (each frame thread searches a less finished
// reference) for little speed.
constexpr size_t kMostEncoderThreads = 16;

// Frame threads for a run on `cores` cores: each holds a frame back before
// the first comes out, so that a short run is mostly the encoder filling
// and draining; a thread for every six frames keeps it busy. x264 takes up
// to one and a half per core for long runs. x265 shares the rows of each
// frame out to a pool of threads of its own, one per core, and needs few
// frame threads beside it (as many as it would choose itself: one for
// every four cores, plus one), each of which holds a whole frame.
int ThreadsFor(AVCodecID codec, size_t frames, size_t cores) {
    const size_t own = codec == AV_CODEC_ID_HEVC ? cores / 4 + 1 : cores * 3 / 2;
    const size_t most = std::clamp<size_t>(own, 1, kMostEncoderThreads);
    return static_cast<int>(std::clamp<size_t>(frames / 6, std::min<size_t>(2, most), most));
}
}  // namespace

CodecContextPtr RunEncoding::Open(size_t frames, int cores) const {
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c) throw HostError("out of memory");
    c->width = format.width;
    c->height = format.height;
    c->pix_fmt = format.pixelFormat;
    c->time_base = format.timeBase;
    if (format.frameRate.num > 0 && format.frameRate.den > 0) c->framerate = format.frameRate;
    c->sample_aspect_ratio = format.sampleAspectRatio;
    c->color_range = format.colorRange;
    c->color_primaries = format.colorPrimaries;
    c->color_trc = format.colorTransfer;
    c->colorspace = format.colorSpace;
    c->chroma_sample_location = format.chromaLocation;
    if (level > 0 && codec->id == AV_CODEC_ID_H264) c->level = level;
    if (refs > 0) c->refs = refs;
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const size_t share =
        cores > 0 ? static_cast<size_t>(cores) : static_cast<size_t>(std::max(1, av_cpu_count()));
    c->thread_count = frames == 0 ? 0 : ThreadsFor(codec->id, frames, share);
    av_opt_set_int(c->priv_data, "crf", crf, 0);
    // Frames marked as keyframes start a closed group, as the source's did.
    av_opt_set_int(c->priv_data, "forced-idr", 1, 0);
    if (!preset.empty() && av_opt_set(c->priv_data, "preset", preset.c_str(), 0) < 0)
        throw HostError("the encoder " + std::string(codec->name) + " has no preset '" + preset +
                        "'");
    if (!profileName.empty()) av_opt_set(c->priv_data, "profile", profileName.c_str(), 0);
    const bool hevc = codec->id == AV_CODEC_ID_HEVC;
    std::string all = params;
    // x265's pool takes every core unless told: runs side by side share.
    if (hevc && cores > 0) Join(&all, "pools=" + std::to_string(cores));
    const char* paramsOption = hevc ? "x265-params" : "x264-params";
    if (!all.empty() && av_opt_set(c->priv_data, paramsOption, all.c_str(), 0) < 0)
        throw HostError("the encoder " + std::string(codec->name) + " refuses " + all);
    const int rc = avcodec_open2(c.get(), codec, nullptr);
    if (rc < 0)
        throw SmartFallback("its runs' encoder " + std::string(codec->name) +
                            " does not open: " + AvError(rc));
    return c;
}
