#include "hook/media_track.h"

#include <sys/stat.h>

extern "C" {
#include <libavutil/log.h>
}

#include "subtitle/xc_subtitle_manager.h"
#include "track/document_loading.h"
#include "track/media_subtitle_file.h"
#include "track/track_cache.h"

bool ReadsMediaTrack(const char* path, const char* track) {
    return track && IsMediaSubtitleFile(path);
}

MediaTrack* LoadMediaTrack(const char* path, const char* track, xcSubtitleManager& manager) {
    // Opening a named pipe would wait for a writer, and a device might never
    // end: only a regular file is read (stat never blocks).
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        av_log(nullptr, AV_LOG_ERROR, "%s: not a regular file\n", path);
        return nullptr;
    }
    std::string error;
    std::shared_ptr<const LoadedTrack> loaded = SharedTrack(path, track ? track : "", &error);
    if (!loaded) {
        av_log(nullptr, AV_LOG_ERROR, "%s\n", error.c_str());
        return nullptr;
    }
    if (const SubtitleDocument* document = loaded->source->GetText())
        LoadSubtitleDocument(manager, *document);
    return new MediaTrack{std::move(loaded)};
}
