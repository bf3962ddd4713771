/*
 * Writes one video frame as a PNG file in three steps: conversion to RGB, encoding into a packet
 * in memory, and writing to a temporary output that is committed last. Each failure throws
 * HostError before the commit, and the smart handles free the FFmpeg objects on every way out.
 */
#include "host/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/cancellation.h"
#include "host/ffmpeg_handles.h"
#include "host/host_error.h"
#include "host/temporary_output.h"

namespace {
FramePtr ToRgb(const AVFrame* frame) {
    FramePtr rgb = MakeFrame();
    if (!rgb) throw HostError("out of memory");
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = frame->width;
    rgb->height = frame->height;
    // The buffer is sized from the format, width and height, so those must be set before this
    // call.
    if (av_frame_get_buffer(rgb.get(), 0) < 0) throw HostError("out of memory");
    SwsPtr scaler(sws_getContext(frame->width, frame->height,
                                 static_cast<AVPixelFormat>(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND,
                                 nullptr, nullptr, nullptr));
    if (!scaler) throw HostError("cannot convert the frame to RGB");
    // Source and target sizes are equal, so only the pixel format changes.
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, rgb->data,
              rgb->linesize);
    return rgb;
}

PacketPtr EncodePng(const AVFrame* rgb) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) throw HostError("this FFmpeg has no PNG encoder");
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    PacketPtr packet = MakePacket();
    if (!encoder || !packet) throw HostError("out of memory");
    encoder->width = rgb->width;
    encoder->height = rgb->height;
    encoder->pix_fmt = AV_PIX_FMT_RGB24;
    encoder->time_base = AVRational{1, 25};
    int rc = avcodec_open2(encoder.get(), codec, nullptr);
    if (rc < 0) throw HostError("cannot open the PNG encoder: " + AvError(rc));
    rc = avcodec_send_frame(encoder.get(), rgb);
    // One frame in, one packet out, with no flush: a negative code from either call, "try again"
    // included, counts as failure.
    if (rc >= 0) rc = avcodec_receive_packet(encoder.get(), packet.get());
    if (rc < 0) throw HostError("PNG encoding failed: " + AvError(rc));
    return packet;
}
}  // namespace

void WritePng(const AVFrame* frame, const std::string& path,
              const std::vector<std::string>& protectedFiles) {
    // Encoding comes first, so a frame that cannot be converted or encoded fails before the output
    // is touched. The temporary RGB frame lives until the end of this statement, which keeps the
    // raw pointer valid during the call.
    PacketPtr png = EncodePng(ToRgb(frame).get());
    TemporaryOutput target(path, protectedFiles);
    FILE* file = std::fopen(target.writePath().c_str(), "wb");
    if (!file) throw HostError("cannot write '" + path + "': " + std::strerror(errno));
    size_t written = std::fwrite(png->data, 1, static_cast<size_t>(png->size), file);
    bool ok = written == static_cast<size_t>(png->size);
    // fclose stands on the left so that it runs even after a short write; it also reports errors
    // that show only when buffered data is flushed.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) throw HostError("cannot write '" + path + "': " + std::strerror(errno));
    // The last chance to stop: a cancellation that throws here leaves the target uncommitted.
    ThrowIfCancelled();
    target.Commit();
}
