#pragma once
// The plug-in's exported C functions, for a host that links the plug-in's
// layers and exports.cpp into its own shared object instead of loading
// libsubburn.so (the frei0r effect). They never throw.

#include <cstdint>

#include "platform/picture.h"

extern "C" {
int Configure(void** ctx, int argc, char* argv[]);
void Process(void* ctx, AVPicture* picture, int pixelFormat, int width, int height, int64_t pts);
void Release(void* ctx);
}
