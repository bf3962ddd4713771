#pragma once
// The styled look: an ASS/SSA script drawn by the instance's styled
// renderer with the script's own styles.

#include <cstdint>
#include <vector>

#include "render/subtitle_look.h"

struct HookContext;

class StyledLook : public SubtitleLook {
  public:
    // `context` outlives the look and holds its styled renderer.
    explicit StyledLook(HookContext* context) : context_(context) {}
    const std::vector<SubtitleImage>* ImagesAt(int64_t time, const LookFrame& frame) override;

  private:
    HookContext* context_;
    int64_t lastTime_ = 0;  // of the last frame with a time >= 0
};
