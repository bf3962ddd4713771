#pragma once
// The one interface every kind of subtitle track is read through: made for
// the track's codec, fed the track's packets in file order, then asked what
// it holds. A format is one class behind it, and the plug-in never asks
// which one it has.

#include <string>
#include <vector>

#include "subtitle/timed_entry.h"
#include "track/packet_reader.h"

class ImageTimeline;

// What a text source makes of its track: its events with their own times,
// in the syntax of one of the plug-in's own readers, and the same as a
// subtitle file, for what reads files (the host's checks of the text's
// encoding, a copy in another encoding).
struct SubtitleDocument {
    enum class Syntax { kSrt, kAss };
    Syntax syntax = Syntax::kSrt;
    // ASS: the script's info and styles, up to the events' format line;
    // empty for SRT.
    std::string header;
    // SRT: the cues in start order; ASS: the events in their read order, as
    // the track stores them.
    std::vector<TimedEntry> entries;
    std::string bytes;  // the whole file
};

class SubtitleSource {
  public:
    virtual ~SubtitleSource() = default;

    // Prepares for the stream's codec. False, with the cause in *error, when
    // the codec cannot be read.
    virtual bool Init(const AVStream& stream, std::string* error) = 0;
    // One packet of the track.
    virtual void Decode(const TrackPacket& packet) = 0;
    // The end of the track: whatever the codec still holds comes out.
    virtual void Finish() {}
    // Forgets everything decoded, as before the first packet.
    virtual void Reset() = 0;

    // The track as a subtitle file, for text sources; null for others.
    virtual const SubtitleDocument* GetText() const { return nullptr; }
    // The track's images on their time line, for bitmap sources; null for
    // others.
    virtual const ImageTimeline* GetImages() const { return nullptr; }
    // Lets go of what only drawing needs (an image track's packets), for a
    // reader that lists and checks the track but never draws it.
    virtual void ForgetPictures() {}
};
