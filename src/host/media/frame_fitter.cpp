#include "host/media/frame_fitter.h"

#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "host/run/host_error.h"
#include "host/run/time_text.h"

namespace {
// An unset or invalid ratio counts as square pixels.
double PixelAspect(AVRational sar) { return sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0; }

// The largest rectangle of the frame's shape inside the target, centred, in
// whole chroma samples of the target's format.
struct Placement {
    int x, y, width, height;
};

// Shapes are compared as displayed, with pixel aspect included. A 1000x700 frame (1.43) in a
// 1920x1080 4:2:0 target (1.78), both with square pixels, gets a width of 1542 at full height; x
// is 378 / 2 = 189, rounded down to 188.
Placement Place(const AVFrame* frame, const VideoFormat& target) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(target.pixelFormat);
    const int alignX = 1 << desc->log2_chroma_w;
    const int alignY = 1 << desc->log2_chroma_h;
    double frameShape = frame->width * PixelAspect(frame->sample_aspect_ratio) / frame->height;
    double targetShape = target.width * PixelAspect(target.sampleAspectRatio) / target.height;
    Placement p{0, 0, target.width, target.height};
    // Shapes within one percent fill the whole target, so 854x480 in 1920x1080 gets no thin bars.
    if (frameShape > targetShape * 1.01) {
        p.height = static_cast<int>(target.height * targetShape / frameShape) / alignY * alignY;
    } else if (frameShape < targetShape / 1.01) {
        p.width = static_cast<int>(target.width * frameShape / targetShape) / alignX * alignX;
    }
    // An extremely long or narrow frame could round down to zero, which cannot be scaled to; one
    // chroma sample is the least.
    p.width = std::max(p.width, alignX);
    p.height = std::max(p.height, alignY);
    p.x = (target.width - p.width) / 2 / alignX * alignX;
    p.y = (target.height - p.height) / 2 / alignY * alignY;
    return p;
}
}  // namespace

bool FrameFitter::Shape::operator==(const Shape& other) const {
    return width == other.width && height == other.height && format == other.format;
}

FrameFitter::FrameFitter(const VideoFormat& target, Note note)
    : target_(target), note_(std::move(note)) {}

void FrameFitter::NoteChange(const AVFrame* frame, int64_t timeUs) {
    Shape shape{frame->width, frame->height, frame->format};
    // A negative format means no frame has been seen yet. The first one sets both shapes and so
    // causes no note.
    if (first_.format < 0) first_ = last_ = shape;
    // Comparing with the previous frame gives one note per change, not one per frame.
    if (shape == last_) return;
    last_ = shape;
    std::string size = std::to_string(frame->width) + "x" + std::to_string(frame->height);
    if (shape == first_) {
        note_("the video returns to " + size + " at " + FormatTimeUs(timeUs));
        return;
    }
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
    note_("the video changes to " + size + " " + (name ? name : "?") + " at " +
          FormatTimeUs(timeUs) + ": its frames are scaled to the first part's " +
          std::to_string(target_.width) + "x" + std::to_string(target_.height) +
          " (black bars keep their shape) so that the subtitles stay");
}

AVFrame* FrameFitter::Fit(AVFrame* frame, int64_t timeUs) {
    NoteChange(frame, timeUs);
    if (frame->width == target_.width && frame->height == target_.height &&
        frame->format == target_.pixelFormat)
        return frame;
    if (!fitted_) {
        fitted_ = MakeFrame();
        if (!fitted_) throw HostError("out of memory");
        fitted_->format = target_.pixelFormat;
        fitted_->width = target_.width;
        fitted_->height = target_.height;
        if (av_frame_get_buffer(fitted_.get(), 0) < 0) throw HostError("out of memory");
    }
    // Whoever took the last result may still hold a reference to its buffer; in that case this
    // gives fitted_ a new one instead of overwriting that picture.
    if (av_frame_make_writable(fitted_.get()) < 0) throw HostError("out of memory");
    // Needed before the fill and the conversion, which both read these tags to pick black and the
    // matrix.
    fitted_->colorspace = target_.colorSpace;
    fitted_->color_range = target_.colorRange;
    Placement p = Place(frame, target_);
    // Cleared for each such frame, since the buffer may still show a picture placed elsewhere.
    // Black depends on the range: 8-bit luma is 16 in limited range and 0 in full.
    if (p.width != target_.width || p.height != target_.height) {
        ptrdiff_t lines[4];
        for (int i = 0; i < 4; ++i) lines[i] = fitted_->linesize[i];
        if (av_image_fill_black(fitted_->data, lines, target_.pixelFormat,
                                ColoursOf(fitted_.get()).range, target_.width, target_.height) < 0)
            throw HostError("cannot clear a frame of the video");
    }
    converter_.ConvertInto(frame, frame->width, frame->height, fitted_.get(), p.x, p.y, p.width,
                           p.height);
    // Brings over times and metadata, but also the source's colour tags and pixel aspect, which do
    // not describe the converted samples; the target's are therefore set again after it.
    av_frame_copy_props(fitted_.get(), frame);
    fitted_->colorspace = target_.colorSpace;
    fitted_->color_range = target_.colorRange;
    fitted_->sample_aspect_ratio = target_.sampleAspectRatio;
    return fitted_.get();
}
