#pragma once
// Text tracks of every other codec libavcodec decodes (WebVTT, mov_text,
// MicroDVD, SAMI, MPL2, SubViewer, TTML, plain text...): decoded into ASS
// events, whose text becomes SRT text with its markup, so that the cues go
// through the plug-in's own SRT reader. WebVTT is converted here, its cue
// settings becoming the cue's alignment.

#include <vector>

#include "track/subtitle_source.h"
#include "track/timed_text.h"
#include "track/track_handles.h"

class DecodedTextSource : public SubtitleSource {
  public:
    bool Init(const AVStream& stream, std::string* error) override;
    void Decode(const TrackPacket& packet) override;
    void Finish() override;
    void Reset() override;
    const SubtitleDocument* GetText() const override { return &document_; }

  private:
    std::string EventText(const AVSubtitle& subtitle) const;
    std::string WebVttText(const TrackPacket& packet) const;

    TrackCodecPtr codec_;
    bool webVtt_ = false;
    std::vector<TimedText> cues_;
    SubtitleDocument document_;
};
