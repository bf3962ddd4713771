#include "subtitle/ass/xc_ass_parser_u.h"

#include "subtitle/cue_lookup.h"

// The text starts after the two bytes of the byte-order mark.
xcAssParserU::xcAssParserU() : AssParserBase(2) {}

const char* xcAssParserU::GetText(int64_t) { return nullptr; }

const char16_t* xcAssParserU::GetTextW(int64_t time) {
    return LookupCues(events, time, resultText);
}

const char* xcAssParserU::GetShownText(int64_t) { return nullptr; }

const char16_t* xcAssParserU::GetShownTextW(int64_t time) {
    return LookupCues(events, time, resultText, CueEnd::kExcluded);
}
