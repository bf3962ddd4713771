#include "hook/styled_look.h"

#include "hook/hook_context.h"
#include "styled/styled_renderer.h"

const std::vector<SubtitleImage>* StyledLook::ImagesAt(int64_t time, const LookFrame& frame) {
    if (time >= 0) lastTime_ = time;
    StyledRenderer* renderer = context_->styledRenderer;
    // libass draws for the surface's size.
    if (!renderer || frame.width != context_->width || frame.height != context_->height) {
        return nullptr;
    }
    try {
        bool changed = false;
        // The frame shows the script's time that -shift and -fpsfrom/-fpsto give.
        const std::vector<SubtitleImage>& images =
            renderer->Render(context_->timeMapping.FileTime(lastTime_), frame.coding, &changed);
        return images.empty() ? nullptr : &images;
    } catch (...) {
        // Out of memory: the frame passes as it came.
        return nullptr;
    }
}
