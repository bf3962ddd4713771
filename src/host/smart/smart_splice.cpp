#include "host/smart/smart_splice.h"

#include "host/media/frame_rotator.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {
// The output's container as OutputVideo will choose it; null when none fits.
const AVOutputFormat* OutputContainer(const std::string& output, const std::string& container) {
    return av_guess_format(container.empty() ? nullptr : container.c_str(), output.c_str(),
                           nullptr);
}

size_t SequenceSetCount(const GopIndex& index) {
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
    if (par->field_order != AV_FIELD_PROGRESSIVE && par->field_order != AV_FIELD_UNKNOWN)
        return "its video is interlaced";
    if (!container) return "the output's container is not known";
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
    auto splice = std::make_unique<SmartSplice>();
    splice->index = GopIndex::Scan(input.path(), input.videoIndex());
    *why = IndexUnsuitability(splice->index, globalHeader);
    if (!why->empty()) return nullptr;
    splice->encoding = RunEncoding::For(splice->index, input.videoStream()->codecpar,
                                        input.videoFormat(), settings, globalHeader, why);
    if (!why->empty()) return nullptr;
    splice->plan = SmartPlan::For(splice->index, visible, input.startTimeUs(), span);
    return splice;
}
