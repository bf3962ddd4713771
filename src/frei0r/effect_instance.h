#pragma once
// One instance of the effect: a frame size, the parameters its host sets,
// and the plug-in instance they configure. The plug-in is configured on the
// first update and again only when a parameter has changed since, because
// some hosts set every parameter before every frame. Anything that keeps
// the plug-in from drawing is reported once, and frames then pass through
// unchanged.
//
// Threads: one instance takes one call at a time, as frei0r asks of its
// hosts; separate instances may run on different threads at once.

#include <cstdint>
#include <string>

#include "frei0r/effect_configuration.h"
#include "frei0r/effect_settings.h"

class EffectInstance {
  public:
    EffectInstance(unsigned width, unsigned height) : width_(width), height_(height) {}
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    EffectSettings& settings() { return settings_; }

    // Copies `in` to `out` (both width x height RGBA samples; they may be
    // the same buffer) and draws the subtitles for frame time `time`.
    void Update(double time, const uint32_t* in, uint32_t* out);

  private:
    void Reconfigure();
    void ReleasePlugin();
    void Report(const std::string& message);

    unsigned width_, height_;
    EffectSettings settings_;
    EffectSettings configured_;  // what the plug-in was last configured with
    bool everConfigured_ = false;
    EffectConfiguration configuration_;
    void* plugin_ = nullptr;  // the plug-in's context; null while it draws nothing
    std::string reported_;    // the last problem reported, so that it is said once
};
