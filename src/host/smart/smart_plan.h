#pragma once
// Which groups of pictures of a smart burn are copied as they are and which
// are decoded, burnt and encoded again: a group is encoded again when one
// of its frames shows something. Neighbouring groups encoded again form a
// run, encoded in one go from a fresh start.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/smart/gop_index.h"
#include "host/smart/visible_times.h"

struct SmartRun {
    size_t firstPacket = 0;
    size_t packetCount = 0;
};

struct SmartPlan {
    std::vector<bool> decoded;  // for each video packet, in reading order
    std::vector<SmartRun> runs;
    size_t copiedGops = 0;
    size_t reencodedGops = 0;
    size_t reencodedFrames = 0;

    // `inputStartUs`: the container's start, which frame times count from.
    static SmartPlan For(const GopIndex& index, const VisibleTimes& visible, int64_t inputStartUs);
    // The share of the frames encoded again, 0 to 1.
    double ReencodedShare() const;
};
