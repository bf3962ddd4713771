#pragma once
// The plain text look: the cues of the subtitle file drawn with the
// options' font, colours and place, through the render state.

#include <vector>

#include "render/subtitle_look.h"

struct HookContext;

class PlainLook : public SubtitleLook {
  public:
    // `context` outlives the look and holds its subtitle source and render state.
    explicit PlainLook(HookContext* context) : context_(context) {}
    const std::vector<SubtitleImage>* ImagesAt(int64_t time, const LookFrame& frame) override;

  private:
    HookContext* context_;
    std::vector<SubtitleImage> images_;
};
