#include "hook/plain_look.h"

#include "hook/overlay.h"

const std::vector<SubtitleImage>* PlainLook::ImagesAt(int64_t time, const LookFrame& frame) {
    // A failed drawing leaves no images: the frame passes as it came.
    static_cast<void>(OverlayTextImages(context_, frame.width, frame.height, time, &images_));
    return images_.empty() ? nullptr : &images_;
}
