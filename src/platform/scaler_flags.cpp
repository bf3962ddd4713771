/*
 * Adds SWS_ACCURATE_RND unless the width divides by 16: 1366 gains it, 1280 does not.
 */
#include "platform/scaler_flags.h"

extern "C" {
#include <libswscale/swscale.h>
}

int YuvToRgbScalerFlags(int flags, int width) {
    constexpr int kVectorBlock = 16;
    return width % kVectorBlock == 0 ? flags : flags | SWS_ACCURATE_RND;
}
