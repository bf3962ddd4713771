#pragma once
// Reads SSA v4 and ASS v4+ scripts in 8-bit text into an event table and
// answers the 8-bit text active at a time.

#include <string>
#include <vector>

#include "subtitle/ass/ass_parser_base.h"
#include "subtitle/timed_entry.h"

class xcAssParser : public AssParserBase<xcString> {
  public:
    xcAssParser();

    // Reads a track's script: `header` (its info and styles) as a file's
    // lines are read, then `entries`, events as the track stores them,
    // with their own times in milliseconds. No line limit applies to the
    // events: that limit is a file's. False when the header cannot be read
    // (more lines than a file may have).
    bool LoadTrack(const std::string& header, const std::vector<TimedEntry>& entries);

    const char* GetText(int64_t time) override;
    const char16_t* GetTextW(int64_t time) override;
    const char* GetShownText(int64_t time) override;
    const char16_t* GetShownTextW(int64_t time) override;
};
