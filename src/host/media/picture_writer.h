#pragma once
// Writes one frame as a picture file, PNG or JPEG by the file's extension,
// with libavcodec's encoders.

#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// HostError unless `path` ends in .png, .jpg or .jpeg (any case).
void CheckPictureName(const std::string& path);

// Converts `frame` for the picture's encoder and writes it to `path` under a
// temporary name renamed on success; refuses to overwrite any of
// `protectedFiles`.
void WritePicture(const AVFrame* frame, const std::string& path,
                  const std::vector<std::string>& protectedFiles);
