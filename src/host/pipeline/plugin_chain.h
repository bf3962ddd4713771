#pragma once
// The plug-in instances a burn runs every frame through, in order, each
// configured with its own argument vector.

#include <memory>
#include <string>
#include <vector>

#include "host/pipeline/frame_bridge.h"
#include "host/pipeline/plugin_library.h"

extern "C" {
#include <libavutil/frame.h>
}

class PluginChain {
  public:
    // Configures one instance per argument vector (argv[0] first). Unless
    // `showConfigureOutput`, what Configure writes to stderr is discarded.
    PluginChain(const PluginLibrary& library, const std::vector<std::vector<std::string>>& argvs,
                bool showConfigureOutput);

    // Runs `frame` through every instance, in place; `timeUs` is its time
    // from the start of the input.
    void Process(AVFrame* frame, int64_t timeUs);

  private:
    FrameBridge bridge_;
    std::vector<std::unique_ptr<PluginInstance>> instances_;
};
