#include "host/smart/smart_splice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/media/frame_rotator.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {
// The output's container as OutputVideo will choose it; null when none fits.
const AVOutputFormat* OutputContainer(const std::string& output, const std::string& container) {
    // An empty name has to go in as null, so that the guess rests on the output's file name alone.
    return av_guess_format(container.empty() ? nullptr : container.c_str(), output.c_str(),
                           nullptr);
}

size_t SequenceSetCount(const GopIndex& index) {
    // The NAL unit type of a sequence parameter set: 33 in HEVC, 7 in H.264.
    const int type = index.codec == AV_CODEC_ID_HEVC ? 33 : 7;
    size_t count = 0;
    for (const NalUnit& unit : index.parameterSets) count += NalType(index.codec, unit) == type;
    return count;
}

// Why the input's stream cannot be copied in part, judged before reading
// it; empty when it may.
std::string StreamUnsuitability(const InputVideo& input, const AVOutputFormat* container) {
    const AVStream* stream = input.videoStream();
    const AVCodecParameters* par = stream->codecpar;
    if (input.path() == "-" || !input.seekable()) return "it is read from a pipe";
    if (par->codec_id != AV_CODEC_ID_H264 && par->codec_id != AV_CODEC_ID_HEVC)
        return std::string("its video is ") + avcodec_get_name(par->codec_id) +
               ", not H.264 or HEVC";
    if (FrameRotator::QuarterTurnsOf(stream) != 0) return "its video is shown rotated";
    // An unknown order passes here; the index is asked about field coding later.
    if (par->field_order != AV_FIELD_PROGRESSIVE && par->field_order != AV_FIELD_UNKNOWN)
        return "its video is interlaced";
    if (!container) return "the output's container is not known";
    // Only a plain no, which is 0, refuses; a negative answer means that the muxer cannot tell,
    // and the input goes on.
    if (avformat_query_codec(container, par->codec_id, FF_COMPLIANCE_NORMAL) == 0)
        return std::string("the ") + container->name + " format cannot hold " +
               avcodec_get_name(par->codec_id);
    return "";
}

// Why --encoder or --pix-fmt ask for another encoding than the source's
// own, which its runs are written in; empty when they ask for none or for
// the source's.
std::string SettingsMismatch(const InputVideo& input, const EncoderSettings& settings) {
    const AVCodecParameters* par = input.videoStream()->codecpar;
    const std::string own = par->codec_id == AV_CODEC_ID_HEVC ? "libx265" : "libx264";
    if (!settings.encoder.empty() && settings.encoder != own)
        return "--encoder " + settings.encoder + " is not the source's encoding, which " + own +
               " writes";
    const AVPixelFormat source = input.videoFormat().pixelFormat;
    if (!settings.pixelFormat.empty() && av_get_pix_fmt(settings.pixelFormat.c_str()) != source) {
        const char* name = av_get_pix_fmt_name(source);
        return "--pix-fmt " + settings.pixelFormat + " is not the source's pixel format, " +
               (name ? name : "(unknown)");
    }
    return "";
}

std::string IndexUnsuitability(const GopIndex& index, bool globalHeader) {
    if (!index.unsuitable.empty()) return index.unsuitable;
    if (index.fieldCoded) return "its video is coded as fields";
    if (SequenceSetCount(index) != 1) return "its sequence parameter set changes in the stream";
    if (index.codec == AV_CODEC_ID_HEVC && globalHeader && index.framing.annexB)
        return "its HEVC parameter sets come only in the stream, which this container keeps "
               "apart";
    return "";
}
bool HasLeadingPictures(const GopIndex& index) {
    return std::any_of(index.gops.begin(), index.gops.end(),
                       [](const SourceGop& gop) { return gop.leadingCount > 0; });
}

// Keyframes of the container that start no group: H.264 I pictures of open
// groups, which a run cannot start at or end before.
size_t KeyframesInsideGroups(const GopIndex& index) {
    size_t starts = 0;
    size_t keyframes = 0;
    for (const SourceGop& gop : index.gops) starts += index.packets[gop.firstPacket].keyframe;
    for (const SourcePacket& packet : index.packets) keyframes += packet.keyframe;
    return keyframes - starts;
}

std::string Percent(double share) {
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f%%", 100 * share);
    return text;
}

// The share of the frames encoded again above which a full burn is faster
// than the smart one, from bench/compare-smart and
// bench/compare-smart-cases. At the same encoder and preset, a smart burn
// of every frame takes about 1.06x the full burn, so smart stops paying
// near 90 %; at the runs' own presets, 0.42x to 0.44x as costly as the
// encoders' default (medium), it pays at any share. HEVC runs against
// the default full burn's libx264: x265 is 6.7x slower at the same preset
// (720p, medium: 41.9 s against 6.2 s), 2x at the runs' superfast.
double MostReencodedShare(const RunEncoding& encoding, const EncoderSettings& settings) {
    constexpr double kSameEncoder = 0.85;
    constexpr double kSlowerEncoder = 0.13;
    constexpr double kSlowerEncoderFasterPreset = 0.45;
    const bool ownPreset = settings.preset.empty();
    const std::string full = settings.encoder.empty() ? "libx264" : settings.encoder;
    if (full == encoding.codec->name) return ownPreset ? 1.0 : kSameEncoder;
    return ownPreset ? kSlowerEncoderFasterPreset : kSlowerEncoder;
}
}  // namespace

std::unique_ptr<SmartSplice> SmartSplice::For(const InputVideo& input, const std::string& output,
                                              const VisibleTimes& visible,
                                              const EncoderSettings& settings, const TimeSpan& span,
                                              std::string* why) {
    const AVOutputFormat* container = OutputContainer(output, settings.container);
    *why = StreamUnsuitability(input, container);
    if (why->empty()) *why = SettingsMismatch(input, settings);
    if (!why->empty()) return nullptr;
    const bool globalHeader = container->flags & AVFMT_GLOBALHEADER;
    const auto started = std::chrono::steady_clock::now();
    auto splice = std::make_unique<SmartSplice>();
    splice->index = GopIndex::Scan(input.path(), input.videoIndex(), input.opening());
    *why = IndexUnsuitability(splice->index, globalHeader);
    if (!why->empty()) return nullptr;
    splice->encoding = RunEncoding::For(splice->index, input.videoStream()->codecpar,
                                        input.videoFormat(), settings, globalHeader, why);
    if (!why->empty()) return nullptr;
    if (!span.whole() && HasLeadingPictures(splice->index)) {
        *why = "its open groups of pictures (HEVC leading pictures) are not cut into segments";
        return nullptr;
    }
    splice->plan = SmartPlan::For(splice->index, visible, input.startTimeUs(), span);
    splice->scanSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double share = splice->plan.ReencodedShare();
    if (const size_t hidden = splice->index.hiddenCount; hidden > 0)
        splice->notes.push_back("the edit list of '" + input.path() + "' hides " +
                                std::to_string(hidden) +
                                " frames at its start: its first group of pictures is encoded "
                                "again from its first shown frame, the rest copied as usual");
    if (const size_t open = KeyframesInsideGroups(splice->index); open > 0)
        splice->notes.push_back(
            std::to_string(open) + " keyframes of '" + input.path() +
            "' are not IDR pictures (open groups of pictures): runs reach to the next IDR "
            "picture, " +
            Percent(share) + " of the frames encoded again");
    const double most = MostReencodedShare(splice->encoding, settings);
    if (share > most) {
        *why = "it would encode " + Percent(share) + " of its frames again, more than the " +
               Percent(most) + " from which a full burn is faster";
        return nullptr;
    }
    return splice;
}
