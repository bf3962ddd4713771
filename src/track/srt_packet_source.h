#pragma once
// SubRip tracks (Matroska's S_TEXT/UTF8, a .srt libavformat opened): each
// packet holds one cue's text as the file had it, so the cues are written
// back as an SRT file for the plug-in's own SRT reader.

#include <vector>

#include "track/subtitle_source.h"
#include "track/timed_text.h"

class SrtPacketSource : public SubtitleSource {
  public:
    bool Init(const AVStream& stream, std::string* error) override;
    void Decode(const TrackPacket& packet) override;
    void Finish() override;
    void Reset() override;
    const SubtitleDocument* GetText() const override { return &document_; }

  private:
    std::vector<TimedText> cues_;
    SubtitleDocument document_;
};
