#pragma once
// The plug-in's three entry points, as the exported C functions forward them.

#include <cstdint>

#include "platform/picture.h"

struct HookContext;

// A frame's presentation time in microseconds as media time in milliseconds,
// truncated towards zero.
inline int64_t MediaTimeFromPts(int64_t pts) { return pts / 1000; }

int HookConfigure(void** ctx, int argc, char* argv[]);
void HookProcess(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                 int64_t pts);
void HookRelease(void* ctx);
