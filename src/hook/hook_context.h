#pragma once
// The per-instance record of the plug-in.

#include <cstdint>

#include "platform/picture.h"

struct SwsContext;
class xcVideoSubTitle;
struct RenderState;

struct HookContext {
    SwsContext* toWorkingContext;     // frame format -> YUV 4:2:0, made on first need
    SwsContext* fromWorkingContext;   // YUV 4:2:0 -> frame format, made on first need
    xcVideoSubTitle* subtitleSource;  // owned; made by the overlay set-up
    RenderState* renderState;         // owned; made by the overlay set-up
    const char* filePath;             // option -file, or null
    int32_t width;                    // surface size: options -width, -height
    int32_t height;
    int32_t alpha;
    int32_t textBottom;
    int32_t outlineRed;
    int32_t outlineGreen;
    int32_t outlineBlue;
    int32_t fontRed;
    int32_t fontGreen;
    int32_t fontBlue;
    int32_t outlineWidth;
    int32_t lineSpacing;
    // The frame's rows being composited, in the frame's own format, with
    // aligned rows for the converters; own buffer, made on first need.
    AVPicture frameCopy;
    int32_t frameCopyFormat;
    int32_t frameCopyWidth;
    int32_t frameCopyHeight;
};
