#pragma once
// The video packets of an input read once, without decoding, and cut into
// groups that each start at a random-access point: a picture that nothing
// after it refers past, shown no earlier than any picture before it in
// decoding order and no later than any after it, but for HEVC leading
// pictures right after it. A group without leading pictures after it holds
// exactly the frames shown from its start until the next group's, and can
// be copied or replaced on its own; leading pictures belong, as shown, to
// the group before theirs.

#include <cstdint>
#include <string>
#include <vector>

#include "demux/media_open.h"
#include "host/smart/nal_units.h"

extern "C" {
#include <libavutil/rational.h>
}

struct SourcePacket {
    int64_t pts = 0;  // in the stream's time base
    int64_t dts = 0;
    int64_t duration = 0;
    bool keyframe = false;  // as the container marks it
    // Skipped by the container's edit list: decoded for the pictures that
    // refer to it, never shown (the lead-in of an MP4 cut with -c copy).
    bool hidden = false;
};

struct SourceGop {
    size_t firstPacket = 0;
    size_t packetCount = 0;
    // HEVC leading pictures: the packets right after the first that are
    // shown before it (an open group's). They are shown at the end of the
    // group before, and may refer to its pictures.
    size_t leadingCount = 0;
};

struct GopIndex {
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVRational timeBase{1, 1};
    NalFraming framing;                  // of the input's packets
    std::vector<NalUnit> parameterSets;  // every distinct one, extradata's first
    std::vector<SourcePacket> packets;   // in reading (decoding) order
    std::vector<SourceGop> gops;
    size_t hiddenCount = 0;  // packets hidden by an edit list, all in the first group
    // Frames that a frame may wait for in the decoder before it is shown:
    // the most frames decoded before one and shown after it.
    int reorderDepth = 0;
    bool fieldCoded = false;  // an H.264 sequence set codes fields
    // Why the stream cannot be spliced (damaged, ends early...); empty when
    // it can.
    std::string unsuitable;

    // The index of the video stream `videoIndex` of the file at `path`,
    // read with a demuxer of its own. Never throws for the file's content:
    // what is wrong with it lands in `unsuitable`.
    static GopIndex Scan(const std::string& path, int videoIndex, const MediaOpening& opening = {});
};
