/*
 * Gets a track through the shared cache and loads its text, if it has any, into the caller's
 * manager. The manager is filled on every successful call, even when the track was already held,
 * because the cache shares only the reading. On failure it is not touched.
 */
#include "track/track_loader.h"

#include <sys/stat.h>

#include "track/document_loading.h"
#include "track/track_cache.h"

std::shared_ptr<const LoadedTrack> LoadTrackInto(const std::string& path, const std::string& choice,
                                                 const TrackReading& how,
                                                 xcSubtitleManager& manager, std::string* error) {
    // stat never blocks, as opening a pipe would.
    struct stat st;
    if (how.regularFileOnly && (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        *error = path + ": not a regular file";
        return nullptr;
    }
    std::shared_ptr<const LoadedTrack> loaded = SharedTrack(path, choice, how.progress, error);
    if (!loaded) return nullptr;
    if (const SubtitleDocument* document = loaded->source->GetText())
        LoadSubtitleDocument(manager, *document);
    return loaded;
}
