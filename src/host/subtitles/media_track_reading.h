#pragma once
// A media file's subtitle track read for the host's checks and listings,
// by the plug-in's own track loader: chosen by --track, its events loaded
// into a subtitle manager.

#include <functional>
#include <memory>
#include <string>

#include "host/subtitles/pipe_spool.h"
#include "subtitle/xc_subtitle_manager.h"
#include "track/loaded_track.h"

// Whether the host reads SUBTITLES at `path` as a media file rather than
// with the subtitle manager: a name without a reader's extension that is
// given a --track, or that libavformat opens. A name whose extension is a
// reader's in another case (movie.SRT) is left to the manager's check,
// which tells how to rename it. The standard input (-) is read as a media
// file, a named pipe only with --track: neither can be probed without
// being used up.
bool ReadsAsMediaFile(const std::string& path, const std::string& track);

// Whether `path` names a regular file (links followed).
bool IsRegularFile(const std::string& path);

// Whether the track `choice` names in the file at `path` is an ASS or SSA
// track, which styled mode draws with its own styles. Only the file's
// header is read; false for a pipe, which cannot be read twice.
bool IsScriptTrack(const std::string& path, const std::string& choice);

// The --track choice --forced-only makes of the file at `path` with
// `choice`: unchanged when that choice reads an image track (whose forced
// objects the plug-in picks); else the number of the text track flagged
// forced among those `choice` matches (in its language, with lang=).
// HostError listing the tracks when there is none; UsageError when `path`
// is not a media file that can be read twice.
std::string ForcedTrackChoice(const std::string& path, const std::string& choice);

// Reads the track `choice` names (empty: the default one) of the file at
// `path` and loads its text into `manager`, with a progress line when
// `progress`; a read that stops early is told to `warn`, the subtitles
// before it kept. HostError naming the file when it cannot be read or has
// no such track (the message lists its tracks). An image track's images
// are in the source, and the manager loads nothing. A pipe is read from a
// copy, which goes to `kept` when given (the plug-in may read it in turn),
// else away.
std::shared_ptr<const LoadedTrack> ReadMediaTrack(
    const std::string& path, const std::string& choice, bool progress, xcSubtitleManager& manager,
    const std::function<void(const std::string&)>& warn,
    std::unique_ptr<PipeSpool>* kept = nullptr);

// "track 1 (ass, jpn, "Signs", 40 events)", for notes and reports.
std::string TrackSummary(const LoadedTrack& loaded);
