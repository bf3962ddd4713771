/*
 * Decides whether -file is read as a media file and loads its track, logging a failure itself so
 * that the caller only has to handle null.
 */
#include "hook/media_track.h"

extern "C" {
#include <libavutil/log.h>
}

#include "subtitle/xc_subtitle_manager.h"
#include "track/media_subtitle_file.h"
#include "track/track_loader.h"

bool ReadsMediaTrack(const char* path, const char* track) {
    return track && IsMediaSubtitleFile(path);
}

MediaTrack* LoadMediaTrack(const char* path, const char* track, xcSubtitleManager& manager) {
    TrackReading how;
    how.regularFileOnly = true;
    std::string error;
    std::shared_ptr<const LoadedTrack> loaded =
        LoadTrackInto(path, track ? track : "", how, manager, &error);
    if (!loaded) {
        av_log(nullptr, AV_LOG_ERROR, "%s\n", error.c_str());
        return nullptr;
    }
    // The caller owns this record; deleting it gives up just this instance's share of the track.
    return new MediaTrack{std::move(loaded)};
}
