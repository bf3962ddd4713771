#pragma once
// The blocks of a WebVTT file that hold no cue: STYLE (CSS), REGION and
// NOTE (comments). libavformat's WebVTT reader stops at the first STYLE or
// REGION block, so the file is read without them.

#include <string>

// `bytes` without its STYLE, REGION and NOTE blocks; the header, the cues
// and their line endings are kept as they are.
std::string WithoutWebVttBlocks(const std::string& bytes);
