#pragma once
// The frame a player shows at a given time: the last one that starts at or
// before it.

#include <cstdint>

#include "host/media/ffmpeg_handles.h"
#include "host/media/input_video.h"

// Seeks and decodes; HostError when the input holds no frame at `timeUs`
// (past its end, or nothing decodable). `frameTimeUs` gets the frame's own
// time.
FramePtr DecodeFrameAt(InputVideo& input, int64_t timeUs, int64_t* frameTimeUs);
