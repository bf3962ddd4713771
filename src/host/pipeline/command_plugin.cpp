#include "host/pipeline/command_plugin.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/cli/plugin_arguments.h"
#include "host/cli/timing_options.h"
#include "host/pipeline/plugin_locator.h"
#include "host/run/run_report.h"

const HostOption kForcedOnlyOption = {
    "forced-only", nullptr,
    "image subtitles (PGS, VobSub): draw only the objects flagged forced; a track flagged "
    "forced draws all of its own"};

void CommandPlugin::CheckBeforeInput(const CommandLine& line,
                                     const std::function<void(const std::string&)>& warn) {
    const PluginOptionList options = PluginOptionsWithTiming(line);
    if (!line.Has("plugin")) {
        CheckPluginOptions(options);
        if (const std::string warning = MissingFaceWarning(options); !warning.empty())
            warn(warning);
    }
}

CommandPlugin::CommandPlugin(const CommandLine& line, const std::string& subtitles,
                             const VideoFormat& format, int copies, const StylesChoice& styles) {
    const bool ownPlugin = !line.Has("plugin");
    const bool verbose = line.Has("verbose");
    PluginOptionList options = PluginOptionsWithTiming(line);
    if (ownPlugin) CheckPluginOptions(options, format.height);
    if (line.Has(kForcedOnlyOption.name)) options.emplace_back("forced", "1");
    const PluginOptionList styleOptions = styles.PluginOptions();
    options.insert(options.begin(), styleOptions.begin(), styleOptions.end());
    std::vector<std::string> args =
        BuildPluginArguments(options, subtitles, format.width, format.height, ownPlugin,
                             styles.styled, line.Value("track"));
    if (verbose)
        std::fprintf(stderr, "subburn: plug-in arguments: %s\n", JoinArguments(args).c_str());
    OpenPlugin(library_, ownPlugin ? DefaultPluginPath() : line.Value("plugin"));
    const std::vector<std::vector<std::string>> argvs{args};
    for (int i = 0; i < std::max(1, copies); ++i)
        chains_.push_back(
            std::make_unique<PluginChain>(library_, argvs, i == 0 && (verbose || !ownPlugin)));
}

std::vector<PluginChain*> CommandPlugin::chains() const {
    std::vector<PluginChain*> chains;
    for (const auto& chain : chains_) chains.push_back(chain.get());
    return chains;
}
