/*
 * Gives the plug-in frame memory it may draw on. A frame that is already writable is used as it
 * is; a shared one is first replaced by a copy from a buffer pool, which is rebuilt when the
 * needed size changes.
 */
#include "host/pipeline/frame_bridge.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include "host/media/ffmpeg_handles.h"
#include "host/run/host_error.h"

namespace {
// Line alignment of the copies, as libavutil gives its own frame buffers.
constexpr int kAlign = 64;
}  // namespace

// Buffers still held by frames keep the pool alive until they come back.
FrameBridge::~FrameBridge() { av_buffer_pool_uninit(&pool_); }

void FrameBridge::CopyIntoPool(AVFrame* frame) {
    auto format = static_cast<AVPixelFormat>(frame->format);
    int size = av_image_get_buffer_size(format, frame->width, frame->height, kAlign);
    if (size < 0) throw HostError("cannot copy a frame: " + AvError(size));
    if (!pool_ || size != poolSize_) {
        // Copies of the old size still in use stay valid; their memory goes when the last one is
        // released.
        av_buffer_pool_uninit(&pool_);
        pool_ = av_buffer_pool_init(size, nullptr);
        if (!pool_) throw HostError("out of memory copying a frame");
        poolSize_ = size;
    }
    FramePtr copy = MakeFrame();
    if (!copy) throw HostError("out of memory copying a frame");
    copy->buf[0] = av_buffer_pool_get(pool_);
    if (!copy->buf[0]) throw HostError("out of memory copying a frame");
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    int rc = av_image_fill_arrays(copy->data, copy->linesize, copy->buf[0]->data, format,
                                  frame->width, frame->height, kAlign);
    if (rc >= 0) rc = av_frame_copy(copy.get(), frame);
    if (rc >= 0) rc = av_frame_copy_props(copy.get(), frame);
    if (rc < 0) throw HostError("cannot copy a frame: " + AvError(rc));
    // Moving a reference needs an empty destination, otherwise the old buffers would leak. Until
    // here the caller's frame is untouched, so a failed copy leaves it whole.
    av_frame_unref(frame);
    av_frame_move_ref(frame, copy.get());
}

AVPicture FrameBridge::WritablePictureOf(AVFrame* frame) {
    if (!av_frame_is_writable(frame)) CopyIntoPool(frame);
    AVPicture picture{};
    // Only pointers are copied, so the picture is valid no longer than the frame's buffers.
    for (int i = 0; i < 4; ++i) {
        picture.data[i] = frame->data[i];
        picture.linesize[i] = frame->linesize[i];
    }
    return picture;
}
