/*
 * Releases a bridge's converters and buffer, then clears it so nothing is freed twice.
 */
#include "render/format_bridge.h"

extern "C" {
#include <libswscale/swscale.h>
}

void FreeFormatBridge(FormatBridge* bridge) {
    sws_freeContext(bridge->toWorkingContext);
    sws_freeContext(bridge->fromWorkingContext);
    avpicture_free(&bridge->frameCopy);
    *bridge = FormatBridge{};
}
