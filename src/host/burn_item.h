#pragma once
// One unit of a burn on its way from the input to the output: a decoded
// video frame, or a packet of another stream that is passed on as it is.

#include <cstdint>

#include "host/ffmpeg_handles.h"

struct BurnItem {
    FramePtr frame;      // an upright video frame, or null
    PacketPtr packet;    // otherwise a packet of another stream
    int64_t timeUs = 0;  // the frame's time from the start of the input
};
