#pragma once
// Writes one frame as a PNG file, with libavcodec's PNG encoder.

#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// Converts `frame` to RGB and writes it to `path` under a temporary name
// renamed on success; refuses to overwrite any of `protectedFiles`.
void WritePng(const AVFrame* frame, const std::string& path,
              const std::vector<std::string>& protectedFiles);
