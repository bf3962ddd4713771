#pragma once
// Reads SSA v4 and ASS v4+ scripts in UTF-16LE with a byte-order mark into
// an event table and answers the UTF-16 text active at a time.

#include "subtitle/ass/ass_parser_base.h"

class xcAssParserU : public AssParserBase<xcWString> {
  public:
    xcAssParserU();

    const char* GetText(int64_t time) override;
    const char16_t* GetTextW(int64_t time) override;
    const char* GetShownText(int64_t time) override;
    const char16_t* GetShownTextW(int64_t time) override;
};
