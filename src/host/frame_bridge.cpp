/*
 * Gives the plug-in pointers to a frame's planes instead of copies, so what it draws lands in the
 * frame.
 */
#include "host/frame_bridge.h"

#include "host/host_error.h"

AVPicture WritablePictureOf(AVFrame* frame) {
    // Done before the pointers are read, because it may replace the frame's buffers.
    if (av_frame_make_writable(frame) < 0) throw HostError("out of memory copying a frame");
    AVPicture picture{};
    for (int i = 0; i < 4; ++i) {
        picture.data[i] = frame->data[i];
        picture.linesize[i] = frame->linesize[i];
    }
    return picture;
}
