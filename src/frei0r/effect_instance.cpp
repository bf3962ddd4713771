/*
 * Copies each incoming frame to the output and has the plug-in draw on that copy in place. Update
 * compares the settings with those last configured and calls Reconfigure when they differ, which
 * replaces the configuration and the plug-in's context together. A null plugin_ marks a
 * configuration that failed, and updates then stop after the copy.
 */
#include "frei0r/effect_instance.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "hook/plugin_entry_points.h"

namespace {

// The largest frame the plug-in's int sizes and byte counts can address.
bool Drawable(unsigned width, unsigned height) {
    return width > 0 && height > 0 && static_cast<uint64_t>(width) * height * 4 <= INT_MAX;
}

// Bytes of a frame of RGBA samples; 0 when they cannot be counted.
size_t FrameBytes(unsigned width, unsigned height) {
    // Dividing the limit keeps the test itself from overflowing.
    if (width == 0 || height == 0 || width > SIZE_MAX / 4 / height) return 0;
    return static_cast<size_t>(width) * height * 4;
}

}  // namespace

EffectInstance::~EffectInstance() { ReleasePlugin(); }

void EffectInstance::ReleasePlugin() {
    if (plugin_) Release(plugin_);
    plugin_ = nullptr;
}

void EffectInstance::Report(const std::string& message) {
    if (message == reported_) return;
    reported_ = message;
    std::fprintf(stderr, "subburn (frei0r): %s; frames pass unchanged\n", message.c_str());
}

void EffectInstance::Reconfigure() {
    // The plug-in goes first, since it may still be reading the subtitle file that the old
    // configuration owns.
    ReleasePlugin();
    configuration_ = EffectConfiguration();
    // Recorded before anything can fail, so that settings which fail are not tried again on every
    // frame.
    configured_ = settings_;
    everConfigured_ = true;
    if (!Drawable(width_, height_)) {
        Report("frames of " + std::to_string(width_) + "x" + std::to_string(height_) +
               " are not drawn on");
        return;
    }
    try {
        configuration_ = ConfigureEffect(settings_, static_cast<int>(width_),
                                         static_cast<int>(height_), [](const std::string& warning) {
                                             std::fprintf(stderr, "subburn (frei0r): warning: %s\n",
                                                          warning.c_str());
                                         });
    } catch (const std::exception& error) {
        configuration_ = EffectConfiguration();
        Report(error.what());
        return;
    }
    std::vector<char*> argv;
    for (std::string& argument : configuration_.arguments) argv.push_back(argument.data());
    // The closing null is not counted in argc; the strings stay in configuration_, not in this
    // vector.
    argv.push_back(nullptr);
    Configure(&plugin_, static_cast<int>(argv.size() - 1), argv.data());
    // Forgotten here so that the same problem is reported again if a later change brings it back.
    reported_.clear();
}

void EffectInstance::Update(double time, const uint32_t* in, uint32_t* out) {
    if (!out) return;
    // Copying comes before every other step, so each early return below leaves the frame
    // unchanged.
    if (in && in != out) std::memmove(out, in, FrameBytes(width_, height_));
    const bool drawable = Drawable(width_, height_);
    if (!everConfigured_ || settings_ != configured_) Reconfigure();
    if (!plugin_ || !drawable) return;
    // 1.5 in seconds and 1500 in milliseconds both give 1500000.
    const double pts = time * configuration_.microsecondsPerUnit;
    // A time no frame has (not a number, or beyond 64-bit microseconds).
    if (!(std::fabs(pts) < 9.2e18)) return;
    AVPicture picture{};
    picture.data[0] = reinterpret_cast<uint8_t*>(out);
    picture.linesize[0] = static_cast<int>(width_) * 4;
    Process(plugin_, &picture, PIX_FMT_RGBA, static_cast<int>(width_), static_cast<int>(height_),
            std::llround(pts));
}
