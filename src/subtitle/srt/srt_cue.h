#pragma once
// One entry of an SRT cue table; the cue number is the table's key. `text`
// holds the cue's text lines in file order, each followed by a line feed.

#include <cstdint>

#include "subtitle/xc_string.h"
#include "subtitle/xc_wstring.h"

template <typename Text>
struct SrtCueOf {
    int64_t start = 0;
    int64_t end = 0;
    Text text;
};

using SrtCue = SrtCueOf<xcString>;
using SrtCueW = SrtCueOf<xcWString>;
