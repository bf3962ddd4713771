/*
 * Decides whether a path is read as a media file, picks one of its subtitle tracks and loads that
 * track into a subtitle manager. The functions that open a file only to look at it insist on a
 * regular file, since looking would use up a pipe; ReadMediaTrack takes pipes too, by way of a
 * PipeSpool copy. ForcedTrackChoice gives back a choice in the form it was given one, so its
 * result can be handed on to ReadMediaTrack.
 */
#include "host/subtitles/media_track_reading.h"

#include <sys/stat.h>

#include <utility>

#include "host/run/host_error.h"
#include "host/run/usage_error.h"
#include "host/subtitles/pipe_spool.h"
#include "host/subtitles/track_progress.h"
#include "subtitle/reader_extensions.h"
#include "subtitle/subtitle_format.h"
#include "track/media_file.h"
#include "track/media_subtitle_file.h"
#include "track/track_choice.h"
#include "track/track_loader.h"

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The order of the tests matters: a given track settles the answer before anything is opened, so a
// named pipe with a track is never probed here. Without one, only a regular file gets as far as
// MediaFile::Open.
bool ReadsAsMediaFile(const std::string& path, const std::string& track) {
    if (path == "-") return true;
    if (!IsMediaSubtitleFile(path.c_str())) return false;
    if (!track.empty()) return true;
    if (SyntaxOfPath(path.c_str(), true) != FORMAT_NONE || !IsRegularFile(path)) return false;
    std::string error;
    return MediaFile::Open(path, &error) != nullptr;
}

// A bad choice, a file that does not open and a choice that matches nothing all give false without
// a word; ReadMediaTrack parses the same choice again and throws for it.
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

std::string ForcedTrackChoice(const std::string& path, const std::string& choice) {
    if (!ReadsAsMediaFile(path, choice))
        throw UsageError("--forced-only picks the track flagged forced of a media file; '" + path +
                         "' is read as a subtitle file, which has no such flag");
    if (!IsRegularFile(path))
        throw UsageError(
            "--forced-only looks at the tracks of a media file before it is read, "
            "which a pipe does not allow: name the file, or choose with --track N");
    TrackChoice parsed;
    std::string error;
    if (!ParseTrackChoice(choice, &parsed, &error)) throw UsageError(error);
    const std::unique_ptr<MediaFile> file = MediaFile::Open(path, &error);
    if (!file) throw HostError(error);
    const std::vector<SubtitleTrack>& tracks = file->tracks();
    const SubtitleTrack* chosen = ChooseTrack(tracks, parsed);
    // An image track keeps the choice as it was given. No match at all is not an error yet: the
    // search among the forced tracks below decides.
    if (chosen && chosen->isBitmap) return choice;
    std::vector<SubtitleTrack> forced;
    for (const SubtitleTrack& track : tracks)
        if (track.isForced && !track.isBitmap) forced.push_back(track);
    // The same choice is applied again, now to the forced text tracks alone. With track 1 (eng)
    // and track 2 (eng, forced), lang=eng gives "2". The number is copied out because `found`
    // points into `forced`, which ends with this function.
    if (const SubtitleTrack* found = ChooseTrack(forced, parsed))
        return std::to_string(found->number);
    std::string message = path + ": --forced-only found no text track flagged forced";
    if (!choice.empty()) message += " that matches --track '" + choice + "'";
    if (tracks.empty()) throw HostError(message + ": it has no subtitle streams");
    message += "; its subtitle tracks are:";
    for (const SubtitleTrack& track : tracks) message += "\n  " + DescribeTrack(track);
    throw HostError(message);
}

std::shared_ptr<const LoadedTrack> ReadMediaTrack(
    const std::string& path, const std::string& choice, bool progress, xcSubtitleManager& manager,
    const std::function<void(const std::string&)>& warn, std::unique_ptr<PipeSpool>* kept) {
    TrackChoice parsed;
    std::string error;
    if (!ParseTrackChoice(choice, &parsed, &error)) throw UsageError(error);
    // A pipe is copied first, under a subtitle file's caps, so that
    // libavformat never parses more of it than a file may hold.
    std::unique_ptr<PipeSpool> spool;
    // A path that does not exist is not a regular file either, so it lands here and PipeSpool
    // reports that it cannot be opened.
    if (path == "-" || !IsRegularFile(path)) spool = std::make_unique<PipeSpool>(path);
    TrackProgress line(progress, path);
    TrackReading how;
    how.progress = line.Callback();
    // A track without text loads nothing, which the callers' checks of what
    // is drawn report.
    std::shared_ptr<const LoadedTrack> loaded =
        LoadTrackInto(spool ? spool->path() : path, choice, how, manager, &error);
    // The loader saw only the temporary copy, so its messages name that; Renamed puts back the
    // name the user gave.
    if (!loaded) throw HostError(spool ? spool->Renamed(error) : error);
    line.Finish();
    if (!loaded->readProblem.empty())
        warn((spool ? spool->Renamed(loaded->readProblem) : loaded->readProblem) +
             "; the subtitles before it are kept");
    // Without `kept`, the spool goes at the return and takes the copy with it. For a regular file
    // `kept` is set to null, which tells the caller there is no copy.
    if (kept) *kept = std::move(spool);
    return loaded;
}

// Language and title are left out when empty, as in "track 2 (subrip, 310 events)".
std::string TrackSummary(const LoadedTrack& loaded) {
    const SubtitleTrack& track = loaded.track;
    std::string summary = "track " + std::to_string(track.number) + " (" + track.codec;
    if (!track.language.empty()) summary += ", " + track.language;
    if (!track.title.empty()) summary += ", \"" + track.title + "\"";
    return summary + ", " + std::to_string(track.events) + " events)";
}
