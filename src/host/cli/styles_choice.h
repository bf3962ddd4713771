#pragma once
// Which look a burn or preview draws ASS/SSA files in: their own styles,
// drawn by the plug-in's styled mode (--styles file, the default for
// them), or the plain look of the plug-in options (--styles plain).

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/plugin_arguments.h"

struct StylesChoice {
    bool styled = false;
    std::string fontsDir;  // --fonts-dir, empty when not given
    bool quiet = false;    // --quiet: the plug-in gives no warnings
    // The look options the user gave, which override the file's styles.
    std::vector<std::string> overrides;
    bool boxIgnored = false;  // --box given, which only the plain look draws

    // The note that says which look is in force.
    std::string Note() const;
    // The plug-in options that turn styled mode on, and its warnings off
    // with --quiet in either look, for the argument vector.
    PluginOptionList PluginOptions() const;
};

// UsageError for a --styles value other than file or plain, HostError for
// a --fonts-dir that is not a folder. A script is known, as the plug-in
// knows it, by the extension .ass or .ssa of `subtitles`.
StylesChoice ChooseStyles(const CommandLine& line, const std::string& subtitles);

// The host options for it, for the commands' option tables.
extern const HostOption kStylesOption;
extern const HostOption kFontsDirOption;
