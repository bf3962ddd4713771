// The exported frame-hook interface; every other symbol of the library is
// hidden. The host is C: nothing thrown inside may reach it. The functions
// below them fail cleanly on their own; these handlers are the last stop.

#include "hook/hook.h"
#include "hook/plugin_entry_points.h"

#define SUBBURN_EXPORT extern "C" __attribute__((visibility("default")))

SUBBURN_EXPORT int Configure(void** ctx, int argc, char* argv[]) {
    try {
        return HookConfigure(ctx, argc, argv);
    } catch (...) {
        return 0;
    }
}

SUBBURN_EXPORT void Process(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                            int64_t pts) {
    try {
        HookProcess(ctx, picture, pixelFormat, width, height, pts);
    } catch (...) {
    }
}

SUBBURN_EXPORT void Release(void* ctx) {
    try {
        HookRelease(ctx);
    } catch (...) {
    }
}
