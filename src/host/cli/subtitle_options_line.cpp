#include "host/cli/subtitle_options_line.h"

SubtitleOptions SubtitleOptionsFrom(const CommandLine& line) {
    SubtitleOptions options;
    options.charenc = line.Value("charenc");
    options.allowEmpty = line.Has("allow-empty");
    options.track = line.Value("track");
    options.progress = !line.Has("quiet");
    if (line.Has("quiet")) options.note = [](const std::string&) {};
    return options;
}
