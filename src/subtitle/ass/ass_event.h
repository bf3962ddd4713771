#pragma once
// One entry of an ASS/SSA event table; the event number is the table's key.
// `text` is the cleaned dialogue text followed by one line feed.

#include <cstdint>

#include "subtitle/xc_string.h"
#include "subtitle/xc_wstring.h"

template <typename Text>
struct AssEventOf {
    int64_t start = 0;
    int64_t end = 0;
    Text text;
};

using AssEvent = AssEventOf<xcString>;
using AssEventW = AssEventOf<xcWString>;
