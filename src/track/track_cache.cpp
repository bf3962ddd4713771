/*
 * Keeps one process-wide map from a file's path, track choice, size and modification time to a
 * weak reference on the loaded track. SharedTrack reads a file only when no live holder of that
 * key remains, and the map itself keeps no track alive. Paths that KeyOf refuses use neither the
 * map nor its lock.
 */
#include "track/track_cache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

namespace {

// A changed size or time makes a new key, so an outdated reading is not found. The choice is
// compared as written: an empty one and "0" are read separately even if both lead to the same
// track.
struct TrackKey {
    std::string path;
    std::string choice;
    off_t size;
    int64_t modifiedNs;

    bool operator<(const TrackKey& other) const {
        return std::tie(path, choice, size, modifiedNs) <
               std::tie(other.path, other.choice, other.size, other.modifiedNs);
    }
};

struct TrackCache {
    std::mutex lock;
    std::map<TrackKey, std::weak_ptr<const LoadedTrack>> tracks;
};

// Built on the first call, which C++ makes safe between threads.
TrackCache& Cache() {
    static TrackCache cache;
    return cache;
}

// Null when the path is no regular file, which is then read afresh each
// time (a pipe can be read only once anyway).
bool KeyOf(const std::string& path, const std::string& choice, TrackKey* key) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *key = {path, choice, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

std::shared_ptr<const LoadedTrack> ReadTrack(const std::string& path, const std::string& choice,
                                             const ReadProgress& progress, std::string* error) {
    auto loaded = std::make_shared<LoadedTrack>();
    if (!LoadTrack(path, choice, progress, loaded.get(), error)) return nullptr;
    return loaded;
}

}  // namespace

std::shared_ptr<const LoadedTrack> SharedTrack(const std::string& path,
                                               const std::string& choiceText,
                                               const ReadProgress& progress, std::string* error) {
    TrackKey key;
    if (!KeyOf(path, choiceText, &key)) return ReadTrack(path, choiceText, progress, error);
    TrackCache& cache = Cache();
    // Held while reading, so that instances configured at once read once.
    std::lock_guard<std::mutex> guard(cache.lock);
    // Sweeps out entries whose last holder is gone, so the map does not grow with every file read.
    for (auto it = cache.tracks.begin(); it != cache.tracks.end();)
        it = it->second.expired() ? cache.tracks.erase(it) : std::next(it);
    // A miss leaves an empty entry under the key; if the read then fails, the next sweep removes
    // it.
    if (std::shared_ptr<const LoadedTrack> held = cache.tracks[key].lock()) return held;
    std::shared_ptr<const LoadedTrack> read = ReadTrack(path, choiceText, progress, error);
    if (read) cache.tracks[key] = read;
    return read;
}
