#include "subtitle/srt/xc_srt_parser_u.h"

#include "subtitle/cue_lookup.h"

// The text starts after the two bytes of the byte-order mark; the end time
// starts directly after the arrow.
xcSrtParserU::xcSrtParserU() : SrtParserBase(2, 3) {}

const char* xcSrtParserU::GetText(int64_t) { return nullptr; }

const char16_t* xcSrtParserU::GetTextW(int64_t time) { return LookupCues(cues, time, resultText); }

const char* xcSrtParserU::GetShownText(int64_t) { return nullptr; }

const char16_t* xcSrtParserU::GetShownTextW(int64_t time) {
    return LookupCues(cues, time, resultText, CueEnd::kExcluded);
}
