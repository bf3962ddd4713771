/*
 * Turns lists of four-colour pictures into encoded subtitle packets and stores them in one of two
 * containers. Both writers call Encode first and give up before creating a file if it fails. Times
 * stay in milliseconds until the last step, where each format's own clock is applied. Packets keep
 * the order of the pictures and nothing sorts them, so callers must pass the pictures in time
 * order.
 */
#pragma once
// Writes DVD and DVB subtitle streams for the tests with libavcodec's
// encoders: into Matroska with libavformat, or (DVD) as a VobSub pair, an
// .idx index beside a .sub file of MPEG program stream packs.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace bitmapwriter {

// The indices are rows without padding, top to bottom, and must hold width times height bytes,
// because the encoder is given a bare pointer to them. The end must not be before the start, as
// the difference is stored unsigned.
struct Picture {
    int64_t startMs = 0, endMs = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // 0 to 3, width x height
    bool forced = false;
};

// A picture of one colour (index 1, opaque white; 0 is transparent).
inline Picture Filled(int64_t startMs, int64_t endMs, int x, int y, int width, int height,
                      bool forced = false) {
    Picture picture;
    picture.startMs = startMs, picture.endMs = endMs;
    picture.x = x, picture.y = y, picture.width = width, picture.height = height;
    // The cast comes before the multiplication so that the product is computed in size_t and not
    // in int.
    picture.indices.assign(static_cast<size_t>(width) * height, 1);
    picture.forced = forced;
    return picture;
}

struct Packet {
    int64_t startMs, durationMs;
    std::vector<uint8_t> bytes;
};

// ok starts out false, so each early return reports a failure. When it is false, packets may hold
// only the pictures encoded before the failure.
struct Encoded {
    std::string extradata;  // the encoder's header (DVD: size and palette)
    std::vector<Packet> packets;
    bool ok = false;
};

// Encodes the pictures for a canvasWidth x canvasHeight canvas. A DVB
// picture is followed by an empty page at its end, which clears it.
inline Encoded Encode(AVCodecID codecId, const std::vector<Picture>& pictures, int canvasWidth,
                      int canvasHeight) {
    Encoded encoded;
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec) return encoded;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = canvasWidth;
    context->height = canvasHeight;
    // Size and time base have to be set before the codec is opened, since the DVD encoder builds
    // its header, with the canvas size in it, while opening.
    context->time_base = AVRational{1, 1000};
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return encoded;
    }
    if (context->extradata) {
        encoded.extradata.assign(reinterpret_cast<const char*>(context->extradata),
                                 static_cast<size_t>(context->extradata_size));
    }
    // The colours are 0xAARRGGBB: transparent, white, black and grey, the last three opaque. Each
    // rect points at this array, so it must outlive the encode calls.
    uint32_t palette[4] = {0x00000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    auto encode = [&](const AVSubtitle& subtitle, int64_t startMs, int64_t durationMs) {
        std::vector<uint8_t> buffer(1 << 20);
        const int size = avcodec_encode_subtitle(context, buffer.data(),
                                                 static_cast<int>(buffer.size()), &subtitle);
        // Zero bytes count as a failure too, so no empty packet gets into the list. The 1 MiB
        // buffer is cut to the size actually written before it is moved into the packet.
        if (size <= 0) return false;
        buffer.resize(static_cast<size_t>(size));
        encoded.packets.push_back({startMs, durationMs, std::move(buffer)});
        return true;
    };
    encoded.ok = true;
    for (const Picture& picture : pictures) {
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        rect.x = picture.x, rect.y = picture.y, rect.w = picture.width, rect.h = picture.height;
        rect.nb_colors = 4;
        // The rect borrows the pixels and the palette. It lives on the stack and owns nothing, so
        // avsubtitle_free must not be called on it.
        rect.data[0] = const_cast<uint8_t*>(picture.indices.data());
        rect.linesize[0] = picture.width;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.flags = picture.forced ? AV_SUBTITLE_FLAG_FORCED : 0;
        AVSubtitleRect* rects[1] = {&rect};
        AVSubtitle subtitle{};
        subtitle.num_rects = 1;
        subtitle.rects = rects;
        // pts is in microseconds, while the display time is in milliseconds relative to pts. A
        // picture from 1000 to 3500 ms gets pts 1000000 and an end of 2500.
        subtitle.pts = picture.startMs * 1000;
        const int64_t duration = picture.endMs - picture.startMs;
        subtitle.end_display_time = static_cast<uint32_t>(duration);
        // Once ok is false the short circuit skips the remaining encode calls, so a later success
        // cannot hide an earlier failure.
        encoded.ok = encoded.ok && encode(subtitle, picture.startMs, duration);
        if (codecId == AV_CODEC_ID_DVB_SUBTITLE) {
            // With no rects this encodes as the empty page. A DVB picture therefore gives two
            // packets, and if the next picture starts before this end, the packets are out of time
            // order.
            AVSubtitle clear{};
            clear.pts = picture.endMs * 1000;
            encoded.ok = encoded.ok && encode(clear, picture.endMs, 0);
        }
    }
    avcodec_free_context(&context);
    return encoded;
}

// The pictures as a subtitle track of a Matroska file; false when it
// cannot be written.
inline bool WriteMatroska(const std::string& path, AVCodecID codecId,
                          const std::vector<Picture>& pictures, int canvasWidth, int canvasHeight,
                          bool forcedTrack = false) {
    const Encoded encoded = Encode(codecId, pictures, canvasWidth, canvasHeight);
    if (!encoded.ok) return false;
    AVFormatContext* format = nullptr;
    // Naming the format makes the container independent of the extension in path.
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    stream->codecpar->codec_id = codecId;
    stream->codecpar->width = canvasWidth;
    stream->codecpar->height = canvasHeight;
    stream->time_base = AVRational{1, 1000};
    if (forcedTrack) stream->disposition |= AV_DISPOSITION_FORCED;
    // libavformat frees this buffer along with the stream, so it must come from the av_malloc
    // family. The zeroed padding is for readers that run past the end and is not counted in
    // extradata_size.
    stream->codecpar->extradata =
        static_cast<uint8_t*>(av_mallocz(encoded.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(stream->codecpar->extradata, encoded.extradata.data(), encoded.extradata.size());
    stream->codecpar->extradata_size = static_cast<int>(encoded.extradata.size());
    // The header is written only if the file opened. From here on a failure just clears ok, so the
    // cleanup at the end is reached either way.
    bool ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(format, nullptr) >= 0;
    for (const Packet& encodedPacket : encoded.packets) {
        if (!ok) break;
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, static_cast<int>(encodedPacket.bytes.size()));
        std::memcpy(packet->data, encodedPacket.bytes.data(), encodedPacket.bytes.size());
        // Writing the header may replace the time base requested above, so times are converted to
        // whatever the stream has now.
        packet->pts = packet->dts =
            av_rescale_q(encodedPacket.startMs, AVRational{1, 1000}, stream->time_base);
        packet->duration =
            av_rescale_q(encodedPacket.durationMs, AVRational{1, 1000}, stream->time_base);
        packet->flags |= AV_PKT_FLAG_KEY;
        // The muxer takes over the packet's data reference, even on failure, which leaves only the
        // emptied AVPacket to free.
        ok = av_interleaved_write_frame(format, packet) >= 0;
        av_packet_free(&packet);
    }
    ok = ok && av_write_trailer(format) >= 0;
    avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

namespace detail {

// An MPEG-2 program stream pack holding one private-stream-1 packet of
// DVD subtitle substream 0 with its presentation time.
inline void Pack(std::string* out, int64_t ms, const std::vector<uint8_t>& spu) {
    const char header[] = {0, 0, 1, '\xBA', 0x44, 0, 4, 0, 4, 1, 1, '\x89', '\xC3', '\xF8'};
    out->append(header, sizeof(header));
    // Presentation times run at 90 kHz, so one second is 90000 ticks.
    const uint64_t pts = static_cast<uint64_t>(ms) * 90;
    // Counts what follows the length field: three bytes of flags and sizes, five of timestamp, one
    // substream number and the data. It has to fit 16 bits; the 60000-byte limit in WriteIdxSub
    // gives at most 60009.
    const size_t length = 3 + 5 + 1 + spu.size();
    // The 33-bit time is spread over five bytes in groups of 3, 8, 7, 8 and 7 bits, with the
    // lowest bit of the first, third and fifth set as a marker. For 1000 ms, or 90000 ticks, they
    // are 21 00 05 BF 21 in hex.
    const char pes[] = {0,
                        0,
                        1,
                        '\xBD',
                        static_cast<char>(length >> 8),
                        static_cast<char>(length & 0xFF),
                        '\x81',
                        '\x80',
                        5,
                        static_cast<char>(0x21 | ((pts >> 29) & 0x0E)),
                        static_cast<char>(pts >> 22),
                        static_cast<char>(((pts >> 14) & 0xFE) | 1),
                        static_cast<char>(pts >> 7),
                        static_cast<char>(((pts << 1) & 0xFE) | 1),
                        0x20};
    out->append(pes, sizeof(pes));
    out->append(reinterpret_cast<const char*>(spu.data()), spu.size());
}

}  // namespace detail

// The pictures as `base`.idx and `base`.sub; returns the .idx path, empty
// when the pictures cannot be encoded.
inline std::string WriteIdxSub(const std::string& base, const std::vector<Picture>& pictures,
                               int canvasWidth, int canvasHeight) {
    const Encoded encoded = Encode(AV_CODEC_ID_DVD_SUBTITLE, pictures, canvasWidth, canvasHeight);
    if (!encoded.ok) return "";
    std::string sub, idx = "# VobSub index file, v7 (do not modify this line!)\n";
    // For DVD the extradata is text, the size and palette lines of an .idx file, so it can be
    // pasted in as it is.
    idx += encoded.extradata;
    idx += "\nid: en, index: 0\n";
    for (const Packet& packet : encoded.packets) {
        // Both files are built in memory first, so giving up here leaves neither on disk.
        if (packet.bytes.size() > 60000) return "";
        const int64_t ms = packet.startMs;
        char line[128];
        // filepos is the hexadecimal offset where this packet's pack begins, so the line must be
        // made before Pack appends to sub. A start of 3723004 ms prints as 01:02:03:004.
        std::snprintf(line, sizeof(line), "timestamp: %02d:%02d:%02d:%03d, filepos: %09zx\n",
                      static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                      static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000), sub.size());
        idx += line;
        detail::Pack(&sub, ms, packet.bytes);
    }
    for (const auto& [name, bytes] :
         {std::pair{base + ".idx", idx}, std::pair{base + ".sub", sub}}) {
        FILE* file = std::fopen(name.c_str(), "wb");
        if (!file) return "";
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return base + ".idx";
}

}  // namespace bitmapwriter
