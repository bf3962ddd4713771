/*
 * Scales and converts pictures through one cached libswscale context. ConvertInto settles the
 * colours of both frames with ColoursOf, packs everything the context depends on into a Key and
 * rebuilds the context only when that differs from the last call. OffsetPlanes then moves the
 * target's plane pointers so that the picture lands in a rectangle of a larger frame. The target's
 * colour tags are read as input, so they must be set before the call.
 */
#include "host/media/frame_converter.h"

#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "host/run/host_error.h"

namespace {
// These formats say full range by their very name, so ColoursOf lets them override the frame's
// range tag.
bool IsFullRangeFormat(int format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return false;
    }
}

// libswscale numbers its matrices as AVColorSpace does; the ones it does not
// know (and RGB, which has none) fall back to the guess.
const int* CoefficientsOf(AVColorSpace matrix, int height) {
    switch (matrix) {
        case AVCOL_SPC_BT709:
        case AVCOL_SPC_FCC:
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_SMPTE240M:
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return sws_getCoefficients(matrix);
        default:
            return sws_getCoefficients(GuessedMatrix(height));
    }
}

// The ranges are set before the context is initialised: it picks a plain
// copy between frames of one format and size unless it knows they differ.
SwsContext* MakeContext(int width, int height, int format, int targetWidth, int targetHeight,
                        int targetFormat, int flags, bool fullRange, bool targetFullRange) {
    SwsContext* context = sws_alloc_context();
    if (!context) return nullptr;
    // The names are libswscale's own option names; the two range flags become 0 or 1.
    const std::pair<const char*, int64_t> options[] = {
        {"srcw", width},       {"srch", height},         {"src_format", format},
        {"dstw", targetWidth}, {"dsth", targetHeight},   {"dst_format", targetFormat},
        {"sws_flags", flags},  {"src_range", fullRange}, {"dst_range", targetFullRange},
    };
    for (const auto& [name, value] : options) {
        if (av_opt_set_int(context, name, value, 0) < 0) {
            // The context is still a plain pointer here, so each failure has to free it before
            // returning null.
            sws_freeContext(context);
            return nullptr;
        }
    }
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    return context;
}

// The planes of `frame` moved to the pixel at (x, y); both must fall on
// whole chroma samples.
void OffsetPlanes(const AVFrame* frame, int x, int y, uint8_t* planes[4]) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    int steps[4] = {};
    // Gives the bytes from one pixel to the next in each plane, which covers packed and
    // interleaved layouts as well as samples wider than a byte.
    av_image_fill_max_pixsteps(steps, nullptr, desc);
    for (int i = 0; i < 4; ++i) {
        planes[i] = frame->data[i];
        if (!planes[i]) continue;
        // Only planes 1 and 2 of non-RGB formats are subsampled; an alpha plane is full size. For
        // (6, 4) in 4:2:0, luma moves 4 rows and 6 pixels, chroma 2 rows and 3 samples; in NV12 a
        // chroma step is 2 bytes, so those 3 samples are 6 bytes.
        bool chroma = (i == 1 || i == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        int px = chroma ? x >> desc->log2_chroma_w : x;
        int py = chroma ? y >> desc->log2_chroma_h : y;
        // Plane 1 of a palette format is the colour table, not pixels, and must stay where it is.
        if (desc->flags & AV_PIX_FMT_FLAG_PAL && i > 0) continue;
        planes[i] +=
            static_cast<ptrdiff_t>(py) * frame->linesize[i] + static_cast<ptrdiff_t>(px) * steps[i];
    }
}
}  // namespace

bool IsRgbFormat(int format) {
    // A format the library does not know has no descriptor and counts as not RGB.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc && (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}

AVColorSpace GuessedMatrix(int height) {
    return height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

// The range returned is either JPEG (full) or MPEG (limited), never unspecified, and the matrix is
// RGB only for RGB and palette formats. ConvertInto relies on both.
FrameColours ColoursOf(const AVFrame* frame) {
    FrameColours colours{frame->colorspace, frame->color_range};
    if (IsRgbFormat(frame->format)) return {AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
    // A YUV frame tagged with the RGB matrix contradicts itself, so its tag is treated like a
    // missing one.
    if (colours.matrix == AVCOL_SPC_UNSPECIFIED || colours.matrix == AVCOL_SPC_RGB ||
        colours.matrix == AVCOL_SPC_RESERVED)
        colours.matrix = GuessedMatrix(frame->height);
    if (IsFullRangeFormat(frame->format)) colours.range = AVCOL_RANGE_JPEG;
    if (colours.range != AVCOL_RANGE_JPEG) colours.range = AVCOL_RANGE_MPEG;
    return colours;
}

// Must cover whatever MakeContext and the colour setup depend on: a value left out would let a
// stale context be used. flags_ is absent because it is set once in the constructor.
bool FrameConverter::Key::operator==(const Key& other) const {
    return sourceFormat == other.sourceFormat && width == other.width && height == other.height &&
           targetFormat == other.targetFormat && targetWidth == other.targetWidth &&
           targetHeight == other.targetHeight && sourceMatrix == other.sourceMatrix &&
           sourceRange == other.sourceRange && targetMatrix == other.targetMatrix &&
           targetRange == other.targetRange;
}

void FrameConverter::Convert(const AVFrame* source, int width, int height, AVFrame* target) {
    ConvertInto(source, width, height, target, 0, 0, target->width, target->height);
}

void FrameConverter::ConvertInto(const AVFrame* source, int width, int height, AVFrame* target,
                                 int x, int y, int targetWidth, int targetHeight) {
    FrameColours from = ColoursOf(source);
    FrameColours to = ColoursOf(target);
    Key key{source->format, width,       height,     target->format, targetWidth,
            targetHeight,   from.matrix, from.range, to.matrix,      to.range};
    // Setting up a context is costly, so a run of like frames shares one.
    if (!context_ || !(key == key_)) {
        context_.reset(MakeContext(width, height, source->format, targetWidth, targetHeight,
                                   target->format, flags_, from.range == AVCOL_RANGE_JPEG,
                                   to.range == AVCOL_RANGE_JPEG));
        if (!context_)
            throw HostError(std::string("cannot convert frames from ") +
                            av_get_pix_fmt_name(static_cast<AVPixelFormat>(source->format)) +
                            " to " +
                            av_get_pix_fmt_name(static_cast<AVPixelFormat>(target->format)));
        // An RGB side has no matrix of its own: the YUV side's is used both ways.
        AVColorSpace fromMatrix = from.matrix == AVCOL_SPC_RGB ? to.matrix : from.matrix;
        // Going from RGB to BT.709, for example, both sides get BT.709. If both are RGB,
        // CoefficientsOf falls back to the same guess for each.
        AVColorSpace toMatrix = to.matrix == AVCOL_SPC_RGB ? from.matrix : to.matrix;
        // The last three arguments are neutral: no brightness change, and contrast and saturation
        // of 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(context_.get(), CoefficientsOf(fromMatrix, height),
                                 from.range == AVCOL_RANGE_JPEG, CoefficientsOf(toMatrix, height),
                                 to.range == AVCOL_RANGE_JPEG, 0, 1 << 16, 1 << 16);
        // Stored only once the context exists. After a failure context_ is null, so the next call
        // tries again whatever key_ holds.
        key_ = key;
    }
    uint8_t* planes[4];
    OffsetPlanes(target, x, y, planes);
    // The source is read from its top-left corner, so a smaller width or height crops on the right
    // and at the bottom. The target keeps its full line sizes, which puts each row of the
    // rectangle below the one before.
    sws_scale(context_.get(), source->data, source->linesize, 0, height, planes, target->linesize);
}
