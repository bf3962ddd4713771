/*
 * The path's extension picks one of two fixed encodings; the frame is then converted to that pixel
 * format, encoded in memory and written out. Encoding ends before any output file is opened, so a
 * picture that fails to encode leaves nothing on disk. Failures throw HostError, and the temporary
 * output is committed only once the file has closed without error and cancellation has been
 * checked.
 */
#include "host/media/picture_writer.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/media/ffmpeg_handles.h"
#include "host/media/frame_converter.h"
#include "host/run/cancellation.h"
#include "host/run/host_error.h"
#include "host/run/temporary_output.h"

namespace {
// How a kind of picture is encoded: JPEG as JFIF asks, full-range BT.601
// YUV (4:4:4, so that thin coloured outlines keep their colour).
struct PictureKind {
    AVCodecID codec;
    AVPixelFormat pixelFormat;
    AVColorSpace matrix;
    AVColorRange range;
};
constexpr PictureKind kPng{AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
constexpr PictureKind kJpeg{AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ444P, AVCOL_SPC_SMPTE170M,
                            AVCOL_RANGE_JPEG};
constexpr int kJpegQuality = 2;  // the encoder's quantiser scale: 2 is near lossless

bool EndsWith(const std::string& path, const char* extension) {
    size_t n = std::strlen(extension);
    // The size test keeps the offset from going below zero and refuses a path that is just ".png".
    // For "a.png" it is 5 > 4, and the comparison starts at index 1.
    return path.size() > n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}

const PictureKind& KindOf(const std::string& path) {
    if (EndsWith(path, ".png")) return kPng;
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return kJpeg;
    throw HostError("cannot write '" + path + "': pictures are written as .png or .jpg");
}

FramePtr Convert(const AVFrame* frame, const PictureKind& kind) {
    FramePtr picture = MakeFrame();
    if (!picture) throw HostError("out of memory");
    // av_frame_get_buffer sizes the planes from the format and dimensions, so they are set first.
    picture->format = kind.pixelFormat;
    picture->width = frame->width;
    picture->height = frame->height;
    picture->colorspace = kind.matrix;
    picture->color_range = kind.range;
    if (av_frame_get_buffer(picture.get(), 0) < 0) throw HostError("out of memory");
    FrameConverter(SWS_BICUBIC | SWS_ACCURATE_RND)
        .Convert(frame, frame->width, frame->height, picture.get());
    return picture;
}

PacketPtr Encode(AVFrame* picture, const PictureKind& kind) {
    const AVCodec* codec = avcodec_find_encoder(kind.codec);
    if (!codec)
        throw HostError(std::string("this FFmpeg has no ") + avcodec_get_name(kind.codec) +
                        " encoder");
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    PacketPtr packet = MakePacket();
    if (!encoder || !packet) throw HostError("out of memory");
    encoder->width = picture->width;
    encoder->height = picture->height;
    encoder->pix_fmt = kind.pixelFormat;
    encoder->colorspace = kind.matrix;
    encoder->color_range = kind.range;
    encoder->time_base = AVRational{1, 25};
    if (kind.codec == AV_CODEC_ID_MJPEG) {
        // With this flag the encoder holds a constant quantiser instead of aiming at a bit rate.
        // The quality is in lambda units, 118 * 2 = 236, and goes on the frame as well as on the
        // context.
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = picture->quality = FF_QP2LAMBDA * kJpegQuality;
    }
    int rc = avcodec_open2(encoder.get(), codec, nullptr);
    if (rc < 0)
        throw HostError(std::string("cannot open the ") + codec->name + " encoder: " + AvError(rc));
    // Each picture is coded alone, so one frame gives one packet and nothing is drained; a request
    // for more input would count as failure.
    rc = avcodec_send_frame(encoder.get(), picture);
    if (rc >= 0) rc = avcodec_receive_packet(encoder.get(), packet.get());
    if (rc < 0) throw HostError(std::string("picture encoding failed: ") + AvError(rc));
    return packet;
}
}  // namespace

void CheckPictureName(const std::string& path) { KindOf(path); }

void WritePicture(const AVFrame* frame, const std::string& path,
                  const std::vector<std::string>& protectedFiles) {
    const PictureKind& kind = KindOf(path);
    PacketPtr bytes = Encode(Convert(frame, kind).get(), kind);
    TemporaryOutput target(path, protectedFiles, "picture");
    FILE* file = std::fopen(target.writePath().c_str(), "wb");
    if (!file) throw HostError("cannot write '" + path + "': " + std::strerror(errno));
    size_t written = std::fwrite(bytes->data, 1, static_cast<size_t>(bytes->size), file);
    bool ok = written == static_cast<size_t>(bytes->size);
    // fclose flushes the buffer, so a full disk may show only here. It stands before `ok` so that
    // the file is closed even after a short write.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) throw HostError("cannot write '" + path + "': " + std::strerror(errno));
    // A cancelled run must throw before Commit gives the picture its final name.
    ThrowIfCancelled();
    target.Commit();
}
