#include "subtitle/srt/xc_srt_parser.h"

#include "subtitle/cue_lookup.h"

// The text starts at the first byte; the end time starts one character
// after the arrow, skipping the space normally written there.
xcSrtParser::xcSrtParser() : SrtParserBase(0, 4) {}

const char* xcSrtParser::GetText(int64_t time) { return LookupCues(cues, time, resultText); }

const char16_t* xcSrtParser::GetTextW(int64_t) { return nullptr; }

const char* xcSrtParser::GetShownText(int64_t time) {
    return LookupCues(cues, time, resultText, CueEnd::kExcluded);
}

const char16_t* xcSrtParser::GetShownTextW(int64_t) { return nullptr; }
