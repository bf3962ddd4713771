// The exported frame-hook interface; every other symbol of the library is hidden.

#include "hook/hook.h"

#define SUBBURN_EXPORT extern "C" __attribute__((visibility("default")))

SUBBURN_EXPORT int Configure(void** ctx, int argc, char* argv[]) {
    return HookConfigure(ctx, argc, argv);
}

SUBBURN_EXPORT void Process(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                            int64_t pts) {
    HookProcess(ctx, picture, pixelFormat, width, height, pts);
}

SUBBURN_EXPORT void Release(void* ctx) { HookRelease(ctx); }
