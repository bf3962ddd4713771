#pragma once
// The plug-in that burn and preview run an input's frames through, as their
// command line asks: loaded (the built one unless --plugin names another)
// and configured with the user's options for the input's frame size.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/styles_choice.h"
#include "host/media/video_format.h"
#include "host/pipeline/plugin_chain.h"
#include "host/pipeline/plugin_library.h"

// --forced-only, the plug-in's -forced 1.
extern const HostOption kForcedOnlyOption;

class CommandPlugin {
  public:
    // What can be checked before the input is opened: the option names and
    // values (for the built plug-in; a warning, given to `warn`, when the
    // font is missing). Throws HostError with the reason. Whether the
    // subtitle file will show is PreparedSubtitles' check.
    static void CheckBeforeInput(const CommandLine& line,
                                 const std::function<void(const std::string&)>& warn);

    // Loads and configures the plug-in, `copies` alike chains of it for
    // threads of their own; with --verbose prints its argument vector first
    // (and shows what the first chain's Configure says). Throws UsageError
    // for a value that does not fit the frame (the built plug-in's -fy, -fh,
    // -fe), HostError when the plug-in cannot be loaded.
    // `styles` adds the options of styled mode when it is chosen.
    CommandPlugin(const CommandLine& line, const std::string& subtitles, const VideoFormat& format,
                  int copies = 1, const StylesChoice& styles = StylesChoice());

    PluginChain& chain() { return *chains_.front(); }
    std::vector<PluginChain*> chains() const;
    // What the host chose for the plug-in that the user may want to know:
    // the level of white text on HDR video.
    const std::vector<std::string>& notes() const { return notes_; }

  private:
    std::vector<std::string> notes_;
    PluginLibrary library_;
    std::vector<std::unique_ptr<PluginChain>> chains_;
};
