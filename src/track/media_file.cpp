#include "track/media_file.h"

#include <fstream>
#include <iterator>

#include "demux/media_open.h"
#include "track/webvtt_blocks.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace {

std::string Tag(const AVStream& stream, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(stream.metadata, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

bool IsBitmapCodec(AVCodecID id) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    return descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
}

bool IsFontAttachment(const AVStream& stream) {
    const AVCodecParameters& codec = *stream.codecpar;
    if (codec.codec_type != AVMEDIA_TYPE_ATTACHMENT || !codec.extradata) return false;
    if (codec.codec_id == AV_CODEC_ID_TTF || codec.codec_id == AV_CODEC_ID_OTF) return true;
    const std::string mime = Tag(stream, "mimetype");
    return mime.find("font") != std::string::npos || mime == "application/x-truetype-font" ||
           mime == "application/vnd.ms-opentype";
}

// The WebVTT file at `path` without its blocks that hold no cue, in
// memory, or null when it holds none (or cannot be read again).
std::unique_ptr<MemoryInput> WebVttCuesOnly(const std::string& path) {
    // As large as the host's subtitle files may be.
    constexpr std::streamoff kMostBytes = 256 << 20;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file || file.tellg() > kMostBytes) return nullptr;
    file.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::string cues = WithoutWebVttBlocks(bytes);
    if (cues.size() == bytes.size()) return nullptr;
    return MemoryInput::Of(std::move(cues));
}

}  // namespace

MediaFile::MediaFile(std::string path, std::unique_ptr<MemoryInput> memory, TrackFormatPtr format)
    : path_(std::move(path)), memory_(std::move(memory)), format_(std::move(format)) {}

int MediaFile::OpenFormat(const std::string& path, const AVInputFormat* known, AVIOContext* io,
                          TrackFormatPtr* format) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return AVERROR(ENOMEM);
    raw->pb = io;
    // A local file or the standard input ("-"), read by a demuxer that
    // opens nothing else: a playlist among the formats probed must not pull
    // in other files or fetch from the network.
    const int status = OpenMediaInput(&raw, path, MediaOpening{}, known);
    if (status >= 0) format->reset(raw);
    return status;
}

std::unique_ptr<MediaFile> MediaFile::Open(const std::string& path, std::string* error) {
    TrackFormatPtr format;
    int status = OpenFormat(path, nullptr, nullptr, &format);
    if (status < 0) {
        *error =
            path + ": cannot be read as a media or subtitle file: " + MediaOpenError(path, status);
        return nullptr;
    }
    // A WebVTT file is read again without the blocks that stop
    // libavformat's reader; a pipe cannot be read twice.
    std::unique_ptr<MemoryInput> memory;
    if (path != "-" && std::string(format->iformat->name) == "webvtt")
        memory = WebVttCuesOnly(path);
    if (memory) {
        format.reset();
        status = OpenFormat(path, av_find_input_format("webvtt"), memory->context(), &format);
        if (status < 0) {
            *error = path + ": cannot be read as WebVTT: " + TrackAvError(status);
            return nullptr;
        }
    }
    // Stream information is looked for (which decodes a few packets of each
    // stream) only where the header does not list the streams, as in MPEG-TS:
    // a Matroska or MP4 header has all a subtitle track needs, and the
    // video is never decoded for it.
    const bool listedByHeader = format->nb_streams > 0 && !(format->ctx_flags & AVFMTCTX_NOHEADER);
    if (!listedByHeader) status = avformat_find_stream_info(format.get(), nullptr);
    if (status < 0) {
        *error = path + ": its streams cannot be read: " + TrackAvError(status);
        return nullptr;
    }
    std::unique_ptr<MediaFile> file(new MediaFile(path, std::move(memory), std::move(format)));
    file->ListTracks();
    return file;
}

void MediaFile::ListTracks() {
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream& stream = *format_->streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        SubtitleTrack track;
        track.number = static_cast<int>(tracks_.size());
        track.streamIndex = static_cast<int>(i);
        track.codec = avcodec_get_name(stream.codecpar->codec_id);
        track.language = Tag(stream, "language");
        track.title = Tag(stream, "title");
        track.isDefault = stream.disposition & AV_DISPOSITION_DEFAULT;
        track.isForced = stream.disposition & AV_DISPOSITION_FORCED;
        track.isBitmap = IsBitmapCodec(stream.codecpar->codec_id);
        tracks_.push_back(track);
    }
}

std::string MediaFile::formatName() const {
    return format_->iformat && format_->iformat->name ? format_->iformat->name : "";
}

std::vector<AttachedFont> MediaFile::AttachedFonts() const {
    std::vector<AttachedFont> fonts;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream& stream = *format_->streams[i];
        if (!IsFontAttachment(stream)) continue;
        const AVCodecParameters& codec = *stream.codecpar;
        fonts.push_back(
            {Tag(stream, "filename"), std::string(reinterpret_cast<const char*>(codec.extradata),
                                                  static_cast<size_t>(codec.extradata_size))});
    }
    return fonts;
}
