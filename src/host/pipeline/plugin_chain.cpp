/*
 * Runs a frame through its plug-in instances one after another on the same memory, so each draws
 * over what the ones before it left. Construction configures the instances in order, with stderr
 * silenced around each call unless its output is wanted.
 */
#include "host/pipeline/plugin_chain.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "host/pipeline/frame_bridge.h"

namespace {
// Points stderr at /dev/null while it lives.
class StderrSilence {
  public:
    StderrSilence() {
        // Text buffered earlier must reach the real stderr before the descriptor is swapped;
        // likewise the destructor flushes first, so that the silenced text does not appear after
        // the restore.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~StderrSilence() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    StderrSilence(const StderrSilence&) = delete;
    StderrSilence& operator=(const StderrSilence&) = delete;

  private:
    int saved_ = -1;
};

void Configure(PluginInstance& instance, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // The closing null is not counted in argc. The pointers lead into `args`, which outlives the
    // call.
    argv.push_back(nullptr);
    instance.Start(static_cast<int>(args.size()), argv.data());
}
}  // namespace

PluginChain::PluginChain(const PluginLibrary& library,
                         const std::vector<std::vector<std::string>>& argvs,
                         bool showConfigureOutput) {
    for (const auto& args : argvs) {
        instances_.push_back(std::make_unique<PluginInstance>(library));
        if (showConfigureOutput) {
            Configure(*instances_.back(), args);
        } else {
            StderrSilence silence;
            Configure(*instances_.back(), args);
        }
    }
}

void PluginChain::Process(AVFrame* frame, int64_t timeUs) {
    // Leaves early so that a shared frame is not copied for nothing.
    if (instances_.empty()) return;
    AVPicture picture = bridge_.WritablePictureOf(frame);
    for (auto& instance : instances_)
        instance->Process(&picture, frame->format, frame->width, frame->height, timeUs);
}
