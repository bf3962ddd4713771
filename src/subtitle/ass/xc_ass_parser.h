#pragma once
// Reads SSA v4 and ASS v4+ scripts in 8-bit text into an event table and
// answers the 8-bit text active at a time.

#include "subtitle/ass/ass_parser_base.h"

class xcAssParser : public AssParserBase<xcString> {
  public:
    xcAssParser();

    const char* GetText(int64_t time) override;
    const char16_t* GetTextW(int64_t time) override;
    const char* GetShownText(int64_t time) override;
    const char16_t* GetShownTextW(int64_t time) override;
};
