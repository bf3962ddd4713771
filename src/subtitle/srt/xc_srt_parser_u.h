#pragma once
// Reads SubRip files in UTF-16LE with a byte-order mark into a cue table and
// answers the UTF-16 text active at a time.

#include "subtitle/srt/srt_parser_base.h"

class xcSrtParserU : public SrtParserBase<xcWString> {
  public:
    xcSrtParserU();

    const char* GetText(int64_t time) override;
    const char16_t* GetTextW(int64_t time) override;
    const char* GetShownText(int64_t time) override;
    const char16_t* GetShownTextW(int64_t time) override;
};
