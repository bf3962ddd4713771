#pragma once
// The frame a player shows at a given time: the last one that starts at or
// before it.

#include <cstdint>
#include <string>
#include <vector>

#include "host/ffmpeg_handles.h"
#include "host/input_video.h"
#include "host/plugin_chain.h"

// Seeks and decodes; HostError when the input holds no frame at `timeUs`
// (past its end, or nothing decodable). `frameTimeUs` gets the frame's own
// time.
FramePtr DecodeFrameAt(InputVideo& input, int64_t timeUs, int64_t* frameTimeUs);

// The frame at `timeUs`, upright and run through `chain`, written as a
// picture to `path` (never over one of `protectedFiles`). Returns the
// frame's own time.
int64_t WritePreviewFrame(InputVideo& input, PluginChain& chain, int64_t timeUs,
                          const std::string& path, const std::vector<std::string>& protectedFiles);
