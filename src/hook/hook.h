#pragma once
// The plug-in's three entry points, as the exported C functions forward them.

#include <cstdint>

#include "platform/picture.h"

struct HookContext;

int HookConfigure(void** ctx, int argc, char* argv[]);
void HookProcess(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                 int64_t pts);
void HookRelease(void* ctx);
