#pragma once
// A small stream reader for the bitmap subtitle tests: every image set of
// one subtitle stream of a media file, decoded by BitmapDecoder.

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "bitmap/bitmap_decoder.h"
#include "bitmap/image_set.h"

namespace bitmaptest {

struct Track {
    std::vector<ImageSet> sets;
    bool forcedDisposition = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::string error;  // empty when the track was read
};

// The sets of subtitle stream `which` (0 for the first) of `path`.
inline Track ReadTrack(const std::string& path, int which = 0) {
    Track track;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        track.error = "cannot open " + path;
        return track;
    }
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
        format, [](AVFormatContext* f) { avformat_close_input(&f); });
    avformat_find_stream_info(format, nullptr);
    AVStream* stream = nullptr;
    for (unsigned i = 0, seen = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        if (static_cast<int>(seen++) == which) stream = format->streams[i];
    }
    if (!stream) {
        track.error = "no such subtitle stream";
        return track;
    }
    track.codec = stream->codecpar->codec_id;
    track.forcedDisposition = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
    std::unique_ptr<BitmapDecoder> decoder =
        BitmapDecoder::Open(*stream->codecpar, stream->time_base, &track.error);
    if (!decoder) return track;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream->index) decoder->Decode(*packet, &track.sets);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return track;
}

}  // namespace bitmaptest
