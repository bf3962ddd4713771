/*
 * Turns decoded frames by quarter turns, copying samples plane by plane into a frame of the turned
 * size. QuarterTurnsOf reads the turn from the stream's display matrix, ToUprightFormat tells in
 * advance which pixel format and colours the turned frames will have, and Apply turns one frame.
 * Frames whose planes cannot simply be turned go through ToPlanar first. ToUprightFormat and
 * ToPlanar both rely on TurnsPlaneByPlane and PlanarColours, so that the announced format and the
 * real frames agree.
 */
#include "host/media/frame_rotator.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include "host/run/host_error.h"

namespace {
// Formats whose planes hold one byte per sample and whose chroma planes
// turn into those of the same format at the swapped size.
bool TurnsPlaneByPlane(int format) {
    // 4:2:2 is absent because its chroma is halved across only; turned sideways it would be halved
    // downwards, which is another format. Deeper samples are absent because TurnPlane moves single
    // bytes.
    switch (format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUV444P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_GRAY8:
            return true;
        default:
            return false;
    }
}

// `w` and `h` are the source plane's size. With one turn a 3x2 plane becomes 2x3, and dst(0, 0)
// comes from src(0, 1): the bottom left corner moves to the top left.
void TurnPlane(const uint8_t* src, int srcStride, int w, int h, uint8_t* dst, int dstStride,
               int turns) {
    for (int y = 0; y < (turns == 2 ? h : w); ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        if (turns == 1) {  // dst(x, y) = src(y, h - 1 - x)
            for (int x = 0; x < h; ++x)
                out[x] = src[static_cast<ptrdiff_t>(h - 1 - x) * srcStride + y];
        } else if (turns == 2) {
            const uint8_t* in = src + static_cast<ptrdiff_t>(h - 1 - y) * srcStride;
            for (int x = 0; x < w; ++x) out[x] = in[w - 1 - x];
        } else {  // dst(x, y) = src(w - 1 - y, x)
            for (int x = 0; x < h; ++x)
                out[x] = src[static_cast<ptrdiff_t>(x) * srcStride + (w - 1 - y)];
        }
    }
}

// Frames that do not turn plane by plane are turned as YUV 4:4:4; RGB ones
// become YUV of the matrix a player assumes for their size.
constexpr AVPixelFormat kPlanarFormat = AV_PIX_FMT_YUV444P;

FrameColours PlanarColours(int format, AVColorSpace matrix, AVColorRange range, int height) {
    if (IsRgbFormat(format)) return {GuessedMatrix(height), AVCOL_RANGE_MPEG};
    return {matrix, range};
}

FramePtr MakeVideoFrame(int format, int width, int height) {
    FramePtr frame = MakeFrame();
    if (!frame) throw HostError("out of memory");
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw HostError("out of memory turning a frame");
    return frame;
}
}  // namespace

int FrameRotator::QuarterTurnsOf(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    // FFmpeg gives the angle counterclockwise, hence the minus sign; it is NaN when the matrix
    // cannot be inverted.
    double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(degrees)) return 0;
    long quarters = std::lround(degrees / 90.0);
    // Only whole quarter turns are honoured; anything else shows as coded.
    if (std::fabs(degrees - quarters * 90.0) > 1.0) return 0;
    // The remainder keeps its sign in C++, so a turn of -90 degrees (-1) is brought to 3.
    return static_cast<int>(((quarters % 4) + 4) % 4);
}

void FrameRotator::ToUprightFormat(VideoFormat* format) {
    if (TurnsPlaneByPlane(format->pixelFormat)) return;
    FrameColours colours =
        PlanarColours(format->pixelFormat, format->colorSpace, format->colorRange, format->height);
    format->pixelFormat = kPlanarFormat;
    format->colorSpace = colours.matrix;
    format->colorRange = colours.range;
}

AVFrame* FrameRotator::ToPlanar(AVFrame* frame) {
    if (TurnsPlaneByPlane(frame->format)) return frame;
    if (!planar_ || planar_->width != frame->width || planar_->height != frame->height)
        planar_ = MakeVideoFrame(kPlanarFormat, frame->width, frame->height);
    if (av_frame_make_writable(planar_.get()) < 0) throw HostError("out of memory");
    // The turned frame is as tall as the source is wide: its matrix is
    // guessed from the height it will have.
    int uprightHeight = turns_ == 2 ? frame->height : frame->width;
    FrameColours colours =
        PlanarColours(frame->format, frame->colorspace, frame->color_range, uprightHeight);
    planar_->colorspace = colours.matrix;
    planar_->color_range = colours.range;
    toPlanar_.Convert(frame, frame->width, frame->height, planar_.get());
    av_frame_copy_props(planar_.get(), frame);
    // av_frame_copy_props has just put the source's colour tags over these, so they are set again.
    planar_->colorspace = colours.matrix;
    planar_->color_range = colours.range;
    return planar_.get();
}

AVFrame* FrameRotator::Apply(AVFrame* frame) {
    if (turns_ == 0) return frame;
    AVFrame* source = ToPlanar(frame);
    bool sideways = turns_ != 2;
    int width = sideways ? source->height : source->width;
    int height = sideways ? source->width : source->height;
    if (!upright_ || upright_->format != source->format || upright_->width != width ||
        upright_->height != height)
        upright_ = MakeVideoFrame(source->format, width, height);
    // FrameSource may still hold a reference to the last upright frame; this gives new buffers
    // then, so that its picture is not overwritten.
    if (av_frame_make_writable(upright_.get()) < 0) throw HostError("out of memory");
    const AVPixFmtDescriptor* desc =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    for (int plane = 0; plane < desc->nb_components; ++plane) {
        bool chroma = plane == 1 || plane == 2;
        // Odd sizes round up: a 4:2:0 picture 5 wide has chroma 3 wide.
        int w = chroma ? AV_CEIL_RSHIFT(source->width, desc->log2_chroma_w) : source->width;
        int h = chroma ? AV_CEIL_RSHIFT(source->height, desc->log2_chroma_h) : source->height;
        TurnPlane(source->data[plane], source->linesize[plane], w, h, upright_->data[plane],
                  upright_->linesize[plane], turns_);
    }
    av_frame_copy_props(upright_.get(), source);
    AVRational sar = source->sample_aspect_ratio;
    // Pixels turned sideways swap their sides, 4:3 becoming 3:4. An unknown aspect (0) stays, as
    // inverting it would give a zero denominator.
    upright_->sample_aspect_ratio = sideways && sar.num > 0 ? av_inv_q(sar) : sar;
    return upright_.get();
}
