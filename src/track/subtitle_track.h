#pragma once
// One subtitle stream of a media file, as `subburn tracks` lists it and
// --track chooses among them.

#include <cstdint>
#include <string>

struct SubtitleTrack {
    int number = 0;        // among the file's subtitle streams, from 0 (ffmpeg's s:N)
    int streamIndex = 0;   // among all the file's streams
    std::string codec;     // libavcodec's name, e.g. "subrip", "ass", "hdmv_pgs_subtitle"
    std::string language;  // the stream's language tag, empty when it has none
    std::string title;     // the stream's title tag, empty when it has none
    bool isDefault = false;
    bool isForced = false;
    bool isBitmap = false;  // images rather than text
    int64_t events = -1;    // packets of the stream; -1 until counted
};
