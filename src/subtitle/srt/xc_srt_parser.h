#pragma once
// Reads SubRip files in 8-bit text (any code page, bytes kept as they are)
// into a cue table and answers the 8-bit text active at a time.

#include <vector>

#include "subtitle/srt/srt_parser_base.h"
#include "subtitle/timed_entry.h"

class xcSrtParser : public SrtParserBase<xcString> {
  public:
    xcSrtParser();

    // Fills the cue table with `entries`, numbered from 1 in their order,
    // each line of a text stored as a file's text line is (trimmed, ended
    // by a line feed). Their times are taken as they are and no line limit
    // applies: that limit is a file's. False, with no cue, when there are
    // none.
    bool LoadEntries(const std::vector<TimedEntry>& entries);

    const char* GetText(int64_t time) override;
    const char16_t* GetTextW(int64_t time) override;
    const char* GetShownText(int64_t time) override;
    const char16_t* GetShownTextW(int64_t time) override;
};
