#include "host/media/ffmpeg_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

std::atomic<uint64_t> videoDecoderErrors{0};

// Messages come in pieces (a line may be logged in several calls) and from
// decoder threads: a piece is added to the line under way, and whole lines
// are printed.
std::mutex lineMutex;
std::string pending;
std::string pendingSpeaker;

bool IsVideoDecoder(void* context) {
    if (!context || *static_cast<const AVClass**>(context) != avcodec_get_class()) return false;
    const auto* codec = static_cast<const AVCodecContext*>(context);
    return codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->codec &&
           av_codec_is_decoder(codec->codec);
}

// Who speaks: "h264", "libx264", "mpegts"; empty for the plug-in and the
// libraries' messages without a context.
std::string Speaker(void* context) {
    if (!context) return "";
    const AVClass* type = *static_cast<const AVClass**>(context);
    if (!type) return "";
    const char* name = type->item_name ? type->item_name(context) : nullptr;
    if (!name || !*name || std::strcmp(name, "NULL") == 0) name = type->class_name;
    return name ? name : "";
}

void PrintLine(const std::string& speaker, const std::string& text) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) return;
    std::fprintf(stderr, "subburn: %s%s%s\n", speaker.c_str(), speaker.empty() ? "" : ": ",
                 text.c_str());
}

// FFmpeg's own printf-style format, checked as one by the compiler.
__attribute__((format(printf, 3, 0))) void LogLine(void* context, int level, const char* format,
                                                   va_list args) {
    if (level <= AV_LOG_ERROR && IsVideoDecoder(context)) ++videoDecoderErrors;
    if (level > av_log_get_level()) return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    const std::lock_guard<std::mutex> lock(lineMutex);
    if (pending.empty()) pendingSpeaker = Speaker(context);
    pending += text;
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        PrintLine(pendingSpeaker, pending.substr(0, end));
        pending.erase(0, end + 1);
        pendingSpeaker = Speaker(context);
    }
}

}  // namespace

void RouteFfmpegLog() { av_log_set_callback(LogLine); }

uint64_t VideoDecoderErrors() { return videoDecoderErrors.load(); }
