#pragma once
// Which subtitle stream of a media file to read: --track N (the N-th
// subtitle stream, from 0), lang=CODE, title=TEXT or forced; without a
// choice the stream flagged default, else the first.

#include <string>
#include <vector>

#include "track/subtitle_track.h"

struct TrackChoice {
    enum class Kind { kDefault, kNumber, kLanguage, kTitle, kForced };
    Kind kind = Kind::kDefault;
    int number = 0;
    std::string text;  // the language code or the title
};

// Reads a --track value; an empty one is the default choice. False, with
// the cause in *error, for a value of none of the forms.
bool ParseTrackChoice(const std::string& value, TrackChoice* choice, std::string* error);

// The track `choice` names among `tracks`; null when there is none.
// Languages compare as codes of one language (fr, fre and fra, in any
// case); titles exactly. Of
// several matches the one flagged default wins, else the first.
const SubtitleTrack* ChooseTrack(const std::vector<SubtitleTrack>& tracks,
                                 const TrackChoice& choice);

// One line for a track, as `subburn tracks` prints it and messages list
// tracks: "0  subrip  lang=eng  title=\"English\"  default forced  events=12".
std::string DescribeTrack(const SubtitleTrack& track);

// Why `choice` found nothing in `path`, with the file's tracks listed one
// per line (or the note that it has none).
std::string MissingTrackMessage(const std::string& path, const std::string& value,
                                const std::vector<SubtitleTrack>& tracks);
