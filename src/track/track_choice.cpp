/*
 * Turns a --track value into a TrackChoice, finds the track it names and words the lines and
 * messages that describe tracks. ParseTrackChoice checks only the form of the value, so one that
 * parses may still match nothing, and ChooseTrack then returns null. MissingTrackMessage words
 * that case with a DescribeTrack line for each track.
 */
#include "track/track_choice.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "track/language_code.h"

namespace {

// Case counts, and *rest is written only when the prefix is there.
bool StartsWith(const std::string& text, const char* prefix, std::string* rest) {
    const std::string head(prefix);
    if (text.compare(0, head.size(), head) != 0) return false;
    *rest = text.substr(head.size());
    return true;
}

bool ParseNumber(const std::string& text, int* number) {
    // Nine digits at most keep the value within an int (999999999 fits). Signs are refused too, so
    // "-1" is no number.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *number = std::atoi(text.c_str());
    return true;
}

bool Matches(const SubtitleTrack& track, const TrackChoice& choice) {
    switch (choice.kind) {
        // Lets every track through, so that ChooseTrack's preference for the default flag decides.
        case TrackChoice::Kind::kDefault:
            return true;
        case TrackChoice::Kind::kNumber:
            return track.number == choice.number;
        case TrackChoice::Kind::kLanguage:
            return SameLanguage(track.language, choice.text);
        case TrackChoice::Kind::kTitle:
            return track.title == choice.text;
        case TrackChoice::Kind::kForced:
            return track.isForced;
    }
    return false;
}

}  // namespace

bool ParseTrackChoice(const std::string& value, TrackChoice* choice, std::string* error) {
    *choice = TrackChoice();
    std::string rest;
    if (value.empty()) return true;
    // A failed parse leaves the number at 0 for the other kinds.
    if (ParseNumber(value, &choice->number)) {
        choice->kind = TrackChoice::Kind::kNumber;
    } else if (StartsWith(value, "lang=", &rest) && !rest.empty()) {
        choice->kind = TrackChoice::Kind::kLanguage;
        choice->text = rest;
    } else if (StartsWith(value, "title=", &rest)) {
        // An empty title is accepted, unlike an empty language code, and matches the tracks that
        // have no title.
        choice->kind = TrackChoice::Kind::kTitle;
        choice->text = rest;
    } else if (value == "forced") {
        choice->kind = TrackChoice::Kind::kForced;
    } else {
        *error = "--track '" + value + "' is none of N, lang=CODE, title=TEXT or forced";
        return false;
    }
    return true;
}

const SubtitleTrack* ChooseTrack(const std::vector<SubtitleTrack>& tracks,
                                 const TrackChoice& choice) {
    const SubtitleTrack* first = nullptr;
    for (const SubtitleTrack& track : tracks) {
        if (!Matches(track, choice)) continue;
        // A number ends the search at once; other kinds go on looking for a default. With tracks
        // eng, fre and fre flagged default, lang=fre remembers the second but returns the third.
        if (track.isDefault || choice.kind == TrackChoice::Kind::kNumber) return &track;
        if (!first) first = &track;
    }
    // Points into `tracks`, so it is valid only as long as that vector is unchanged.
    return first;
}

std::string DescribeTrack(const SubtitleTrack& track) {
    std::string line = std::to_string(track.number) + "  " + track.codec;
    line += "  lang=" + (track.language.empty() ? std::string("und") : track.language);
    if (!track.title.empty()) line += "  title=\"" + track.title + "\"";
    if (track.isDefault) line += "  default";
    if (track.isForced) line += "  forced";
    // Left out while the count is still -1; a counted 0 is shown.
    if (track.events >= 0) line += "  events=" + std::to_string(track.events);
    return line;
}

std::string MissingTrackMessage(const std::string& path, const std::string& value,
                                const std::vector<SubtitleTrack>& tracks) {
    if (tracks.empty()) return path + ": has no subtitle streams";
    std::string message = path + ": no subtitle track ";
    // Reads "no subtitle track to read" without a value, else "no subtitle track matches --track
    // 'forced'".
    message += value.empty() ? "to read" : "matches --track '" + value + "'";
    message += "; its subtitle tracks are:";
    for (const SubtitleTrack& track : tracks) message += "\n  " + DescribeTrack(track);
    return message;
}
