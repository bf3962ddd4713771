#pragma once
// Owning handles for the FFmpeg objects the track reader uses: each frees
// its object with the library's own release call.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct TrackFormatDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct TrackCodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TrackPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

using TrackFormatPtr = std::unique_ptr<AVFormatContext, TrackFormatDeleter>;
using TrackCodecPtr = std::unique_ptr<AVCodecContext, TrackCodecDeleter>;
using TrackPacketPtr = std::unique_ptr<AVPacket, TrackPacketDeleter>;

// A decoded subtitle, freed with avsubtitle_free when it goes.
class DecodedSubtitle {
  public:
    DecodedSubtitle() = default;
    DecodedSubtitle(const DecodedSubtitle&) = delete;
    DecodedSubtitle& operator=(const DecodedSubtitle&) = delete;
    ~DecodedSubtitle() { avsubtitle_free(&subtitle); }

    AVSubtitle subtitle{};
};

// libav* error code as text.
inline std::string TrackAvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
