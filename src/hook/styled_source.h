#pragma once
// What styled mode needs from the plug-in's options and subtitle file: the
// script as UTF-8 text, and the look options the user gave explicitly.

#include "hook/options.h"
#include "styled/look_override.h"
#include "styled/styled_script.h"
#include "track/loaded_track.h"

class xcSubtitleManager;

// The file at `path`, which `manager` has loaded, as UTF-8: a UTF-16LE file
// converted, an 8-bit file that is not UTF-8 decoded in the code page the
// manager reads it in. False when it cannot be read.
bool ReadStyledScript(const char* path, const xcSubtitleManager& manager, StyledScript* script);

// A media file's ASS or SSA track, which `manager` has loaded, as UTF-8,
// with the fonts the file carries. False for a track of another kind.
bool TrackStyledScript(const LoadedTrack& loaded, const xcSubtitleManager& manager,
                       StyledScript* script);

// The look options a parse gave (the rows with look YES of
// options/plugin_options.def), with their parsed values.
LookOverride ExplicitLook(const PluginOptionValues& options, const GivenPluginOptions& given);
