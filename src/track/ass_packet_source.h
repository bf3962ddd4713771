#pragma once
// ASS and SSA tracks: the codec's private data is the script's header (its
// info and styles, up to the events' format line) and each packet one
// event as "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text".
// They are written back as the script, events in their read order, for the
// plug-in's own ASS reader.

#include <string>
#include <vector>

#include "track/subtitle_source.h"

class AssPacketSource : public SubtitleSource {
  public:
    bool Init(const AVStream& stream, std::string* error) override;
    void Decode(const TrackPacket& packet) override;
    void Finish() override;
    void Reset() override;
    const SubtitleDocument* GetText() const override { return &document_; }

  private:
    struct Event {
        long long readOrder;
        std::string line;
    };

    std::string header_;
    std::vector<Event> events_;
    SubtitleDocument document_;
};
