#pragma once
// Reads SubRip files in 8-bit text (any code page, bytes kept as they are)
// into a cue table and answers the 8-bit text active at a time.

#include "subtitle/srt/srt_parser_base.h"

class xcSrtParser : public SrtParserBase<xcString> {
  public:
    xcSrtParser();

    const char* GetText(int64_t time) override;
    const char16_t* GetTextW(int64_t time) override;
    const char* GetShownText(int64_t time) override;
    const char16_t* GetShownTextW(int64_t time) override;
};
