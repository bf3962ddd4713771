#pragma once
// One unit of a burn on its way from the input to the output: a decoded
// video frame with the packets of other streams read before it, which are
// passed on as they are and written first.

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/ffmpeg_handles.h"

struct BurnItem {
    std::vector<PacketPtr> packets;
    FramePtr frame;                  // an upright video frame; null when only packets came
    int64_t timeUs = 0;              // the frame's time from the start of the input
    std::vector<std::string> notes;  // changes of the stream's picture seen at this frame
};
