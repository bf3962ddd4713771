#pragma once
// A media file opened with libavformat to read its subtitle streams: any
// file libavformat opens (a video with tracks, or a subtitle file of a
// format it reads), recognised by its content.

#include <memory>
#include <string>
#include <vector>

#include "track/memory_input.h"
#include "track/subtitle_track.h"
#include "track/track_handles.h"

// A font the file carries as an attachment (Matroska's attached fonts).
struct AttachedFont {
    std::string name;
    std::string data;
};

class MediaFile {
  public:
    // Opens `path` and reads its stream information. Null, with the cause
    // (naming the file) in *error, when libavformat cannot read it.
    static std::unique_ptr<MediaFile> Open(const std::string& path, std::string* error);

    const std::string& path() const { return path_; }
    const std::vector<SubtitleTrack>& tracks() const { return tracks_; }
    AVFormatContext* format() const { return format_.get(); }
    AVStream* stream(const SubtitleTrack& track) const {
        return format_->streams[track.streamIndex];
    }
    // The format's short name as libavformat names it ("matroska,webm", "srt").
    std::string formatName() const;
    // The fonts the file carries.
    std::vector<AttachedFont> AttachedFonts() const;

  private:
    MediaFile(std::string path, std::unique_ptr<MemoryInput> memory, TrackFormatPtr format);
    // Opens `path` (through `io` when not null) as `known`, or as probed
    // when that is null; a libavformat status.
    static int OpenFormat(const std::string& path, const AVInputFormat* known, AVIOContext* io,
                          TrackFormatPtr* format);
    void ListTracks();

    std::string path_;
    // What format_ reads when the file is read from memory; outlives it.
    std::unique_ptr<MemoryInput> memory_;
    TrackFormatPtr format_;
    std::vector<SubtitleTrack> tracks_;
};
