#include "hook/overlay.h"

#include "hook/hook_context.h"

void OverlaySetup(HookContext*) {}
void OverlayStep(HookContext*, uint8_t* const[3], const int[2], int, int, int64_t) {}
void OverlayTeardown(HookContext*) {}
