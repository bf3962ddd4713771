#pragma once
// The one way a media file's subtitle track is read, by the plug-in and by
// the host alike: the file opened, the track chosen and read, and its
// events loaded into a subtitle manager with their own times.

#include <memory>
#include <string>

#include "track/loaded_track.h"
#include "track/packet_reader.h"

class xcSubtitleManager;

struct TrackReading {
    // Told how far the pass has come; may be empty.
    ReadProgress progress;
    // Only a regular file is read: a named pipe would wait for a writer and
    // a device might never end. Off for a host that reads a pipe it was given.
    bool regularFileOnly = false;
};

// Reads the track `choice` (a --track value; empty: the default track) of
// the file at `path`, or the one still held from an earlier read of the same
// unchanged file and choice, and loads a text track's events into `manager`
// (an image track's images are in the source, and the manager loads
// nothing). Null, with the cause naming the file in *error, when the file or
// the track cannot be read. A read that stops early keeps what came before,
// and says why in the track's readProblem.
std::shared_ptr<const LoadedTrack> LoadTrackInto(const std::string& path, const std::string& choice,
                                                 const TrackReading& how,
                                                 xcSubtitleManager& manager, std::string* error);
