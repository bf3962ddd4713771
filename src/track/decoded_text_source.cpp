/*
 * Turns each packet into a timed cue and, at the end, all cues into one SRT document. Decode takes
 * one of two paths, chosen by the codec seen in Init: WebVTT packets are converted straight from
 * their bytes, the others go through the decoder Init opened and then EventText. Both paths add to
 * the same cue list, with -1 as the end when none is known. Finish empties that list into the
 * document; Reset clears both for another pass.
 */
#include "track/decoded_text_source.h"

#include <climits>
#include <cstring>
#include <utility>

#include "track/ass_text_markup.h"
#include "track/webvtt_settings.h"
#include "track/webvtt_text.h"

namespace {

std::string WebVttSettings(const AVPacket& packet) {
    // Side data has a size and no promised ending zero, so the string is made from both; a packet
    // without settings gives an empty string.
    size_t size = 0;
    const uint8_t* data = av_packet_get_side_data(&packet, AV_PKT_DATA_WEBVTT_SETTINGS, &size);
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

}  // namespace

bool DecodedTextSource::Init(const AVStream& stream, std::string* error) {
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder) {
        *error = "libavcodec has no decoder for it";
        return false;
    }
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_) {
        *error = "out of memory";
        return false;
    }
    int status = avcodec_parameters_to_context(codec_.get(), stream.codecpar);
    codec_->pkt_timebase = stream.time_base;
    if (status >= 0) status = avcodec_open2(codec_.get(), decoder, nullptr);
    if (status < 0) {
        *error = TrackAvError(status);
        return false;
    }
    webVtt_ = stream.codecpar->codec_id == AV_CODEC_ID_WEBVTT;
    return true;
}

std::string DecodedTextSource::EventText(const AVSubtitle& subtitle) const {
    std::string text;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect& rect = *subtitle.rects[i];
        std::string part;
        if (rect.type == SUBTITLE_ASS && rect.ass)
            part = SrtTextFromAssText(AssEventText(rect.ass));
        if (rect.type == SUBTITLE_TEXT && rect.text) part = rect.text;
        // Skipped before the separator is added: parts "A", "" and "B" give two lines with no
        // blank one between them, which in SRT would end the cue.
        if (part.empty()) continue;
        if (!text.empty()) text += "\n";
        text += part;
    }
    return text;
}

// WebVTT is read here rather than by libavcodec, whose decoder drops the
// <c> spans and their colours.
std::string DecodedTextSource::WebVttText(const TrackPacket& packet) const {
    const AVPacket& data = *packet.packet;
    std::string text = SrtTextFromWebVtt(std::string(
        reinterpret_cast<const char*>(data.data),
        strnlen(reinterpret_cast<const char*>(data.data), static_cast<size_t>(data.size))));
    const int alignment = WebVttAlignment(WebVttSettings(data));
    // Alignment 2 (bottom centre) goes without a tag; 8 puts {\an8} before the text. Empty text
    // stays empty rather than becoming a lone tag.
    if (alignment != 2 && !text.empty()) text = "{\\an" + std::to_string(alignment) + "}" + text;
    return text;
}

void DecodedTextSource::Decode(const TrackPacket& packet) {
    if (webVtt_) {
        if (!packet.packet->data || packet.packet->size <= 0) return;
        cues_.push_back({packet.startMs,
                         packet.durationMs > 0 ? packet.startMs + packet.durationMs : -1,
                         WebVttText(packet)});
        return;
    }
    DecodedSubtitle decoded;
    int got = 0;
    AVPacket* data = const_cast<AVPacket*>(packet.packet);
    if (avcodec_decode_subtitle2(codec_.get(), &decoded.subtitle, &got, data) < 0 || !got) return;
    const AVSubtitle& subtitle = decoded.subtitle;
    const int64_t start = packet.startMs + subtitle.start_display_time;
    int64_t end = -1;
    // The packet's duration wins over the decoder's display times, which count in milliseconds
    // from the packet's start. With no duration, a packet at 10000 shown from 500 to 2500 gives
    // 10500 to 12500; UINT32_MAX leaves the end open.
    if (packet.durationMs > 0) {
        end = packet.startMs + packet.durationMs;
    } else if (subtitle.end_display_time > subtitle.start_display_time &&
               subtitle.end_display_time != UINT32_MAX) {
        end = packet.startMs + subtitle.end_display_time;
    }
    cues_.push_back({start, end, EventText(subtitle)});
}

void DecodedTextSource::Finish() {
    document_.syntax = SubtitleDocument::Syntax::kSrt;
    document_.entries = SrtCues(std::move(cues_));
    // Written from the finished entries, not the raw cues, so both forms hold the same cues.
    document_.bytes = SrtDocument(document_.entries);
    cues_.clear();
}

void DecodedTextSource::Reset() {
    if (codec_) avcodec_flush_buffers(codec_.get());
    cues_.clear();
    document_ = SubtitleDocument();
}
