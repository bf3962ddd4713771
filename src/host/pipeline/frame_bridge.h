#pragma once
// Hands a decoded frame to the plug-in: its own planes, made writable first
// (a decoder may still hold them as a reference for later frames).

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include "platform/picture.h"

class FrameBridge {
  public:
    FrameBridge() = default;
    ~FrameBridge();
    FrameBridge(const FrameBridge&) = delete;
    FrameBridge& operator=(const FrameBridge&) = delete;

    // The frame's planes and line sizes as the plug-in's picture record,
    // after making the frame's buffers its own. A shared frame is copied
    // into a buffer that is reused once the frame is released, so that a
    // long burn does not ask the system for fresh memory every frame.
    // HostError when the copy fails.
    AVPicture WritablePictureOf(AVFrame* frame);

  private:
    void CopyIntoPool(AVFrame* frame);

    AVBufferPool* pool_ = nullptr;  // buffers of poolSize_ bytes
    int poolSize_ = 0;
};
