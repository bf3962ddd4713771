// Arbitrary packets of a text subtitle track through the source its codec
// gets (libavcodec's decoders behind the track layer), the file written
// from them loaded by the plug-in's readers and asked a few lookups. The
// first byte picks the codec; the rest is packets, each ended by a NUL,
// the first of them the codec's private data and, for WebVTT, every
// packet's text after a 0x01 its cue settings.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "subtitle/xc_subtitle_manager.h"
#include "track/document_loading.h"
#include "track/source_factory.h"

namespace {

const AVCodecID kCodecs[] = {
    AV_CODEC_ID_SUBRIP,   AV_CODEC_ID_ASS,       AV_CODEC_ID_SSA,  AV_CODEC_ID_WEBVTT,
    AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_MICRODVD,  AV_CODEC_ID_TEXT, AV_CODEC_ID_SAMI,
    AV_CODEC_ID_MPL2,     AV_CODEC_ID_SUBVIEWER, AV_CODEC_ID_TTML, AV_CODEC_ID_JACOSUB,
    AV_CODEC_ID_REALTEXT, AV_CODEC_ID_STL,       AV_CODEC_ID_PJS,  AV_CODEC_ID_VPLAYER,
};

std::vector<std::string> Split(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    return parts;
}

// A stream of `codec` in milliseconds, with `priv` as its private data.
struct FakeStream {
    AVStream stream{};
    AVCodecParameters* codec = avcodec_parameters_alloc();

    FakeStream(AVCodecID id, const std::string& priv) {
        codec->codec_type = AVMEDIA_TYPE_SUBTITLE;
        codec->codec_id = id;
        if (!priv.empty()) {
            codec->extradata =
                static_cast<uint8_t*>(av_mallocz(priv.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(codec->extradata, priv.data(), priv.size());
            codec->extradata_size = static_cast<int>(priv.size());
        }
        stream.codecpar = codec;
        stream.time_base = {1, 1000};
    }
    ~FakeStream() { avcodec_parameters_free(&codec); }
};

void Feed(SubtitleSource& source, const std::string& part, int64_t start) {
    AVPacket* packet = av_packet_alloc();
    const size_t split = part.find('\x01');
    const std::string text = part.substr(0, split);
    if (av_new_packet(packet, static_cast<int>(text.size())) == 0) {
        std::memcpy(packet->data, text.data(), text.size());
        if (split != std::string::npos) {
            const std::string settings = part.substr(split + 1);
            uint8_t* side =
                av_packet_new_side_data(packet, AV_PKT_DATA_WEBVTT_SETTINGS, settings.size());
            if (side) std::memcpy(side, settings.data(), settings.size());
        }
        packet->pts = start;
        packet->duration = 700;
        source.Decode({packet, start, 700});
    }
    av_packet_free(&packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    av_log_set_level(AV_LOG_QUIET);
    const AVCodecID codec = kCodecs[data[0] % (sizeof kCodecs / sizeof kCodecs[0])];
    const std::vector<std::string> parts = Split(data + 1, size - 1);
    const FakeStream stream(codec, parts.front());
    std::unique_ptr<SubtitleSource> source = MakeSubtitleSource(codec);
    std::string error;
    if (!source || !source->Init(stream.stream, &error)) return 0;
    for (size_t i = 1; i < parts.size(); ++i)
        Feed(*source, parts[i], static_cast<int64_t>(i) * 500);
    source->Finish();
    if (const SubtitleDocument* document = source->GetText()) {
        xcSubtitleManager manager;
        if (LoadSubtitleDocument(manager, *document)) {
            for (int64_t time : {0, 500, 900, 1600, 99999}) {
                (void)manager.GetText(time);
                (void)manager.GetTextW(time);
            }
        }
    }
    return 0;
}
