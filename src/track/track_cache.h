#pragma once
// Tracks read once per process: plug-in instances configured for the same
// file and --track (one per thread of a burn) share the one reading while
// any of them holds it. Safe to call from several threads.

#include <memory>
#include <string>

#include "track/loaded_track.h"

// LoadTrack, or the track an instance still holds from an earlier call with
// the same path and choice, when the file has not changed since (same size
// and modification time). Null, with the cause in *error, as LoadTrack
// fails.
// `progress` (may be empty) is told of a read that happens.
std::shared_ptr<const LoadedTrack> SharedTrack(const std::string& path,
                                               const std::string& choiceText,
                                               const ReadProgress& progress, std::string* error);
