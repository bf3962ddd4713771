#include "demux/media_open.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

namespace {

// Demuxers that read a file only to open others it names: playlists and
// manifests, lists of files, session descriptions. (A VobSub index opens
// only the .sub of its own name beside it, and is read. The image demuxer
// reads a sequence of files only by a pattern in the name, which the open
// turns off: it reads the one file named.)
constexpr std::array<const char*, 8> kReferenceFollowing = {"hls", "dash", "concat", "imf",
                                                            "sdp", "rtp",  "rtsp",   "sap"};

constexpr const char* kLocalProtocols = "file,pipe";
constexpr const char* kNetworkProtocols = "file,pipe,http,https,tcp,tls";

bool IsReferenceFollowing(const char* token, size_t length) {
    for (const char* name : kReferenceFollowing)
        if (std::strlen(name) == length && std::strncmp(name, token, length) == 0) return true;
    return false;
}

// A demuxer's name may list several ("mov,mp4,m4a"); any one refused
// refuses it.
bool HasRefusedName(const char* names) {
    for (const char* token = names; *token;) {
        const size_t length = std::strcspn(token, ",");
        if (IsReferenceFollowing(token, length)) return true;
        token += length;
        if (*token == ',') ++token;
    }
    return false;
}

std::string BuildWhitelist() {
    std::string list;
    void* iterator = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&iterator)) {
        if (!IsAllowedDemuxer(format)) continue;
        if (!list.empty()) list += ',';
        list += format->name;
    }
    return list;
}

bool IsRegularFile(const std::string& name) {
    struct stat st;
    return name != "-" && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsNetworkUrl(const std::string& name) {
    return name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0;
}

const char* ProtocolsFor(const MediaOpening& opening) {
    return opening.allowNetwork ? kNetworkProtocols : kLocalProtocols;
}

std::string ErrorText(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof(text));
    return text;
}

}  // namespace

const std::string& FormatWhitelist() {
    static const std::string list = BuildWhitelist();
    return list;
}

bool IsAllowedDemuxer(const AVInputFormat* format) {
    if (!format || !format->name || HasRefusedName(format->name)) return false;
    // A demuxer that opens its input itself may open anything; the image
    // demuxer is the one kept, opening the named file only (above).
    return !(format->flags & AVFMT_NOFILE) || std::strcmp(format->name, "image2") == 0;
}

std::string MediaUrl(const std::string& name, const MediaOpening& opening) {
    if (name == "-") return "pipe:0";
    if (opening.allowNetwork && IsNetworkUrl(name)) return name;
    // The file protocol takes everything after its own prefix as the path,
    // so a name such as "http:clip.mp4" stays a local file.
    return "file:" + name;
}

int OpenMediaInput(AVFormatContext** format, const std::string& name, const MediaOpening& opening,
                   const AVInputFormat* known) {
    // The format_whitelist below is what keeps a refused demuxer out; a
    // probe of a regular file first only spares the caller libavformat's
    // message listing every allowed demuxer. A pipe cannot be read twice.
    const std::string url = MediaUrl(name, opening);
    const bool ownReader = *format && (*format)->pb;
    const bool refused =
        known ? !IsAllowedDemuxer(known)
              : !ownReader && url.rfind("file:", 0) == 0 && !RefusedFormatProblem(name).empty();
    if (refused) {
        avformat_free_context(*format);
        *format = nullptr;
        return AVERROR(EINVAL);
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", ProtocolsFor(opening), 0);
    av_dict_set(&options, "format_whitelist", FormatWhitelist().c_str(), 0);
    av_dict_set(&options, "pattern_type", "none", 0);
    const int status = avformat_open_input(format, url.c_str(), known, &options);
    av_dict_free(&options);
    return status;
}

const AVInputFormat* ProbedFormat(const std::string& name) {
    // A pipe or device would be used up or read without end.
    if (!IsRegularFile(name)) return nullptr;
    const MediaOpening local;
    const std::string url = MediaUrl(name, local);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kLocalProtocols, 0);
    AVIOContext* io = nullptr;
    const int status = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    if (status < 0) return nullptr;
    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer2(io, &format, url.c_str(), nullptr, 0, 0) < 0) format = nullptr;
    avio_closep(&io);
    return format;
}

std::string RefusedFormatProblem(const std::string& name) {
    const AVInputFormat* format = ProbedFormat(name);
    if (!format || IsAllowedDemuxer(format)) return {};
    return std::string("it is a playlist or list of other files (") + format->name +
           "), which is not read: it could name any file";
}

std::string MediaOpenError(const std::string& name, int status) {
    // A refused demuxer fails the open as an invalid argument.
    if (status == AVERROR(EINVAL)) {
        std::string refused = RefusedFormatProblem(name);
        if (!refused.empty()) return refused;
    }
    return ErrorText(status);
}
