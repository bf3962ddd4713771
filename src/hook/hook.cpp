#include "hook/hook.h"

int HookConfigure(void** ctx, int, char*[]) {
    if (ctx) *ctx = nullptr;
    return 0;
}
void HookProcess(void*, AVPicture*, int, int, int, int64_t) {}
void HookRelease(void*) {}
