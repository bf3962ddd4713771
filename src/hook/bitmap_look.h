#pragma once
// The look of bitmap subtitles: the images of the instance's bitmap
// overlay for each frame.

#include <cstdint>
#include <vector>

#include "render/subtitle_look.h"

struct HookContext;

class BitmapLook : public SubtitleLook {
  public:
    // `context` outlives the look and holds its bitmap overlay.
    explicit BitmapLook(HookContext* context) : context_(context) {}
    const std::vector<SubtitleImage>* ImagesAt(int64_t time, const LookFrame& frame) override;

  private:
    HookContext* context_;
    int64_t lastTime_ = 0;  // of the last frame with a time >= 0
};
