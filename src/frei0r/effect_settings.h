#pragma once
// The values of the effect's parameters, as its host last set them.

#include <string>

struct EffectSettings {
    std::string options;         // the plug-in's option line: "-file movie.srt -fh 40"
    std::string timeUnit = "s";  // what a frame time counts: "s" or "ms"
    std::string file;            // the subtitle file; replaces -file of the line
    std::string track;           // a media file's subtitle track; replaces -track
    std::string styles;          // "file" (also when empty) or "plain", as burn's --styles
    double fontHeight = 0;       // -fh as a fraction of the frame height; 0: the line's or default

    bool operator==(const EffectSettings& other) const;
    bool operator!=(const EffectSettings& other) const { return !(*this == other); }
};
