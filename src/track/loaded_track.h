#pragma once
// A subtitle track read from a media file: the file opened, the track
// chosen, its packets read into the source for its codec.

#include <memory>
#include <string>
#include <vector>

#include "track/media_file.h"
#include "track/subtitle_source.h"
#include "track/track_choice.h"

struct LoadedTrack {
    SubtitleTrack track;
    std::string formatName;  // the container as libavformat names it
    std::unique_ptr<SubtitleSource> source;
    std::vector<AttachedFont> fonts;  // the fonts the file carries
    std::string readProblem;          // why reading stopped early; empty when it did not
};

// Reads the track `choiceText` (a --track value; empty: the default track)
// of the file at `path`. False, with the cause naming the file in *error,
// when the file cannot be opened, has no such track, or its codec cannot be
// read.
bool LoadTrack(const std::string& path, const std::string& choiceText, const ReadProgress& progress,
               LoadedTrack* loaded, std::string* error);
