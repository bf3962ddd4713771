#include "hook/bitmap_look.h"

#include "hook/bitmap_overlay.h"
#include "hook/hook_context.h"

const std::vector<SubtitleImage>* BitmapLook::ImagesAt(int64_t time, const LookFrame& frame) {
    if (time >= 0) lastTime_ = time;
    BitmapOverlay* overlay = context_->bitmapOverlay;
    // The images are placed for the surface's size.
    if (!overlay || frame.width != context_->width || frame.height != context_->height) {
        return nullptr;
    }
    try {
        // The frame shows the track's time that -shift and -fpsfrom/-fpsto give.
        const std::vector<SubtitleImage>& images =
            BitmapImagesAt(overlay, context_->timeMapping.FileTime(lastTime_), frame);
        return images.empty() ? nullptr : &images;
    } catch (...) {
        // Out of memory: the frame passes as it came.
        return nullptr;
    }
}
