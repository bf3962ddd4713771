#pragma once
// The plug-in's argument vector for one video: the user's plug-in options
// plus what the host fills in from the video (-file, -width, -height) and
// size-dependent defaults for the text position and height.

#include <string>
#include <utility>
#include <vector>

#include "options/plugin_option_rows.h"

using PluginOptionList = std::vector<std::pair<std::string, std::string>>;

// UsageError for an option the plug-in does not know, one that the host
// sets itself, or a value that would not show as meant (not a number, or
// outside the option's range). Ranges that depend on the frame are checked
// only when `frameHeight` is more than 0.
void CheckPluginOptions(const PluginOptionList& options, int frameHeight = 0);

// When fontconfig has no face of the name -fn gives, a warning that names
// the face it uses instead; empty otherwise.
std::string MissingFaceWarning(const PluginOptionList& options);

// Whether the option sets how the plain look draws (font, colours,
// position...): in styled mode such an option overrides the file's styles.
bool IsLookOption(const std::string& name);

// argv[0] first, as a frame-hook host passes it. The plug-in's option
// values outlive each Configure, so a second instance in one process would
// inherit the first one's settings: `spellOutDefaults` names every option
// the user left out with its default. In `styled` mode a look option the
// user left out is not passed at all, since any that is passed overrides
// the file's styles. A media file's `track` (--track, empty for its default
// track) goes with -track, always, so that no earlier instance's choice is
// inherited.
std::vector<std::string> BuildPluginArguments(const PluginOptionList& options,
                                              const std::string& subtitles, int width, int height,
                                              bool spellOutDefaults, bool styled = false,
                                              const std::string& track = "");

// The argument vector as one line, for --verbose.
std::string JoinArguments(const std::vector<std::string>& arguments);
