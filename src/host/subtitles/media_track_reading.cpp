#include "host/subtitles/media_track_reading.h"

#include <sys/stat.h>

#include "host/run/host_error.h"
#include "host/run/usage_error.h"
#include "host/subtitles/track_progress.h"
#include "subtitle/reader_extensions.h"
#include "subtitle/subtitle_format.h"
#include "track/media_subtitle_file.h"
#include "track/track_choice.h"
#include "track/track_loader.h"

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadsAsMediaFile(const std::string& path, const std::string& track) {
    if (path == "-") return true;
    if (!IsMediaSubtitleFile(path.c_str())) return false;
    if (!track.empty()) return true;
    if (SyntaxOfPath(path.c_str(), true) != FORMAT_NONE || !IsRegularFile(path)) return false;
    std::string error;
    return MediaFile::Open(path, &error) != nullptr;
}

bool IsScriptTrack(const std::string& path, const std::string& choice) {
    // A pipe read here would be used up before the track is read.
    if (!IsRegularFile(path)) return false;
    TrackChoice parsed;
    std::string error;
    if (!ParseTrackChoice(choice, &parsed, &error)) return false;
    const std::unique_ptr<MediaFile> file = MediaFile::Open(path, &error);
    const SubtitleTrack* track = file ? ChooseTrack(file->tracks(), parsed) : nullptr;
    return track && (track->codec == "ass" || track->codec == "ssa");
}

std::shared_ptr<const LoadedTrack> ReadMediaTrack(
    const std::string& path, const std::string& choice, bool progress, xcSubtitleManager& manager,
    const std::function<void(const std::string&)>& warn) {
    TrackChoice parsed;
    std::string error;
    if (!ParseTrackChoice(choice, &parsed, &error)) throw UsageError(error);
    TrackProgress line(progress, path);
    TrackReading how;
    how.progress = line.Callback();
    // A track without text loads nothing, which the callers' checks of what
    // is drawn report.
    std::shared_ptr<const LoadedTrack> loaded = LoadTrackInto(path, choice, how, manager, &error);
    if (!loaded) throw HostError(error);
    line.Finish();
    if (!loaded->readProblem.empty())
        warn(loaded->readProblem + "; the subtitles before it are kept");
    return loaded;
}

std::string TrackSummary(const LoadedTrack& loaded) {
    const SubtitleTrack& track = loaded.track;
    std::string summary = "track " + std::to_string(track.number) + " (" + track.codec;
    if (!track.language.empty()) summary += ", " + track.language;
    if (!track.title.empty()) summary += ", \"" + track.title + "\"";
    return summary + ", " + std::to_string(track.events) + " events)";
}
