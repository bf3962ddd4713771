#pragma once
// The subtitles of -file when it is no .srt, .ssa or .ass file: a media
// file (or a subtitle file of another format) read through libavformat,
// its track chosen by -track.

#include <memory>

#include "track/loaded_track.h"

class xcSubtitleManager;

// The track an instance reads, shared with the other instances of the
// same file and -track.
struct MediaTrack {
    std::shared_ptr<const LoadedTrack> loaded;
};

// Whether an instance reads -file as a media file: only when -track is
// given (empty for the default track), so that without it -file is read
// exactly as the subtitle manager reads it.
bool ReadsMediaTrack(const char* path, const char* track);

// Reads the track and loads a text track into `manager` (a bitmap track's
// images are the caller's to draw). Null, with the
// cause logged, when the file or the track cannot be read.
MediaTrack* LoadMediaTrack(const char* path, const char* track, xcSubtitleManager& manager);
