#pragma once
// ASS and SSA tracks: the codec's private data is the script's header (its
// info and styles, up to the events' format line) and each packet one
// event as "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text".
// The events keep their times to the millisecond, in their read order; the
// script written back from them (times in centiseconds) is for what reads
// files.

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
        TimedEntry entry;
        std::string line;  // as a script's Dialogue line
    };

    std::string header_;
    std::vector<Event> events_;
    SubtitleDocument document_;
};
