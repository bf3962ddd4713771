#pragma once
// Which groups of pictures of a smart burn are copied as they are and which
// are decoded, burnt and encoded again: a group is encoded again when one
// of its frames shows something. Neighbouring groups encoded again form a
// run, encoded in one go from a fresh start. The HEVC leading pictures of
// a group, shown before its keyframe, are encoded again with the run
// before them or with their own group's. A segment burn leaves out the
// groups outside its span and encodes again those it cuts, and the first
// one inside it, whose frame gives the segment its start time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/media/span_filter.h"
#include "host/smart/gop_index.h"
#include "host/subtitles/visible_times.h"

// kRefer: copied, and decoded too, for pictures burnt after it refer to it.
enum class PacketUse : uint8_t { kCopy, kBurn, kLeaveOut, kRefer };

struct SmartRun {
    size_t firstPacket = 0;
    size_t packetCount = 0;
    size_t framesBeforeSpan = 0;  // of its frames, those before a segment's start
    // The leading pictures of the copied group after the run, shown before
    // its keyframe, are the run's last frames: they follow the keyframe,
    // which stays a copy, in decoding order.
    size_t copiedKeyframe = 0;  // the packet of that keyframe
    size_t leadingAfter = 0;    // how many leading pictures follow it
};

struct SmartPlan {
    std::vector<PacketUse> uses;  // for each video packet, in reading order
    std::vector<SmartRun> runs;
    size_t copiedGops = 0;
    size_t reencodedGops = 0;
    size_t copiedFrames = 0;
    size_t reencodedFrames = 0;

    // `inputStartUs`: the container's start, which frame times count from.
    static SmartPlan For(const GopIndex& index, const VisibleTimes& visible, int64_t inputStartUs,
                         const TimeSpan& span);
    // The share of the frames encoded again, 0 to 1.
    double ReencodedShare() const;
};
