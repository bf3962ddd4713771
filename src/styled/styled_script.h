#pragma once
// A script for the styled renderer, as a file or a media track gives it:
// the script text in UTF-8, events that come apart from it, and fonts.

#include <cstdint>
#include <string>
#include <vector>

// One event of a track: its time span and its line as the track stores
// it (ReadOrder, Layer, Style, Name, MarginL, MarginR, MarginV, Effect,
// Text), in UTF-8.
struct StyledEvent {
    int64_t start;     // milliseconds
    int64_t duration;  // milliseconds
    std::string line;
};

// A font file's bytes under the name the script or the track gives it.
struct FontBlob {
    std::string name;
    std::string bytes;
};

struct StyledScript {
    // A whole ASS/SSA file, or a track's header (its codec private data):
    // [Script Info], the styles, and the format line of [Events].
    std::string text;
    // Events of a track; empty for a file, whose events are in `text`.
    std::vector<StyledEvent> events;
    // Fonts beside the script (a media file's attachments); a file's own
    // [Fonts] section is read from `text`.
    std::vector<FontBlob> fonts;
};
