#pragma once
// Reading the packets of a media file's subtitle streams, and nothing else:
// every other stream is discarded in the demuxer, so video and audio are
// never decoded and a large file costs one pass over its bytes.

#include <cstdint>
#include <functional>
#include <string>

#include "track/media_file.h"

// How far the pass has come: bytes read of the file's size (0 when the
// size is not known, as for a pipe).
using ReadProgress = std::function<void(int64_t done, int64_t total)>;

// A subtitle packet with its times in milliseconds from the file's start
// (duration 0 when the stream gives none).
struct TrackPacket {
    const AVPacket* packet;
    int64_t startMs;
    int64_t durationMs;
};

// Calls `each` with every packet of `track`, in file order, with times
// counted from the file's start time; `progress` (may be empty) now and
// then. False, with the cause naming the file in *error, when reading
// stops at a fault before the end (the packets before it were given).
bool ReadTrackPackets(const MediaFile& file, const SubtitleTrack& track,
                      const std::function<void(const TrackPacket&)>& each,
                      const ReadProgress& progress, std::string* error);

// Whether a packet of `codec` shows nothing: empty, or a mov_text sample
// of no text, which MP4 keeps to fill the gaps between cues.
bool IsEmptyEvent(AVCodecID codec, const AVPacket& packet);

// Counts the packets of every subtitle stream that show something into the
// tracks' `events`.
bool CountTrackEvents(const MediaFile& file, std::vector<SubtitleTrack>* tracks,
                      const ReadProgress& progress, std::string* error);
