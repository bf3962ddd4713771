#pragma once
// What the compositor needs for a frame in another format than YUV 4:2:0:
// the converters between that format and the renderer's 4:2:0 band, and a
// copy of the frame's rows being composited, in the frame's own format.

#include <cstdint>

#include "platform/picture.h"

struct SwsContext;

struct FormatBridge {
    SwsContext* toWorkingContext;    // frame format -> YUV 4:2:0, made on first need
    SwsContext* fromWorkingContext;  // YUV 4:2:0 -> frame format, made on first need
    // Aligned rows for the converters; own buffer, made on first need.
    AVPicture frameCopy;
    int32_t frameCopyFormat;
    int32_t frameCopyWidth;
    int32_t frameCopyHeight;
};

// Frees the converters and the copy; the bridge is then empty again.
void FreeFormatBridge(FormatBridge* bridge);
