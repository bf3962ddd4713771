/*
 * Checks the plug-in options and opens the plug-in that draws the subtitles. CheckBeforeInput can
 * report bad options before the input's format is known; the constructor needs that format.
 * Without --plugin the host's default plug-in is used and its options are checked; options for a
 * plug-in named by the user are passed on unchecked.
 */
#include "host/command_plugin.h"

#include <cstdio>
#include <vector>

#include "host/plugin_arguments.h"
#include "host/plugin_locator.h"
#include "host/run_report.h"

void CommandPlugin::CheckBeforeInput(const CommandLine& line,
                                     const std::function<void(const std::string&)>& warn) {
    if (!line.Has("plugin")) {
        CheckPluginOptions(line.pluginOptions);
        if (const std::string warning = MissingFaceWarning(line.pluginOptions); !warning.empty())
            warn(warning);
    }
}

CommandPlugin::CommandPlugin(const CommandLine& line, const std::string& subtitles,
                             const VideoFormat& format) {
    const bool ownPlugin = !line.Has("plugin");
    const bool verbose = line.Has("verbose");
    // Checked again even after CheckBeforeInput, now with the frame height, which was not known
    // then.
    if (ownPlugin) CheckPluginOptions(line.pluginOptions, format.height);
    std::vector<std::string> args =
        BuildPluginArguments(line.pluginOptions, subtitles, format.width, format.height, ownPlugin);
    if (verbose)
        std::fprintf(stderr, "subburn: plug-in arguments: %s\n", JoinArguments(args).c_str());
    // The library has to be open before the chain is built on it. The chain here holds a single
    // plug-in instance, with one argument list.
    OpenPlugin(library_, ownPlugin ? DefaultPluginPath() : line.Value("plugin"));
    chain_ = std::make_unique<PluginChain>(library_, std::vector<std::vector<std::string>>{args},
                                           verbose || !ownPlugin);
}
