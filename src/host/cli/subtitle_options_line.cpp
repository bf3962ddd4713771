/*
 * Turns parsed command-line options into subtitle settings; WithForcedTrack has to run first when
 * --forced-only is given, because SubtitleOptionsFrom looks only at --track.
 */
#include "host/cli/subtitle_options_line.h"

#include "host/subtitles/media_track_reading.h"

SubtitleOptions SubtitleOptionsFrom(const CommandLine& line) {
    SubtitleOptions options;
    options.charenc = line.Value("charenc");
    options.allowEmpty = line.Has("allow-empty");
    options.track = line.Value("track");
    options.progress = !line.Has("quiet");
    // A do-nothing function swallows the notes; without --quiet the default handler stays.
    if (line.Has("quiet")) options.note = [](const std::string&) {};
    return options;
}

CommandLine WithForcedTrack(const CommandLine& line, const std::string& subtitles) {
    CommandLine resolved = line;
    if (line.Has("forced-only"))
        resolved.hostOptions["track"] = ForcedTrackChoice(subtitles, line.Value("track"));
    return resolved;
}
