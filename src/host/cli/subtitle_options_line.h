#pragma once
// The subtitle options of a command line.

#include "host/cli/command_line.h"
#include "host/subtitles/prepared_subtitles.h"

// The SubtitleOptions of a command line with --charenc, --allow-empty,
// --track and --quiet.
SubtitleOptions SubtitleOptionsFrom(const CommandLine& line);

// `line` with --track replaced by ForcedTrackChoice when it has
// --forced-only; SUBTITLES is `subtitles`.
CommandLine WithForcedTrack(const CommandLine& line, const std::string& subtitles);
