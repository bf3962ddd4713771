#pragma once
// How the styled renderer draws: the frame it draws into and where fonts
// come from beside fontconfig.

#include <cstdint>
#include <string>

#include "styled/look_override.h"

struct StyledSettings {
    int32_t frameWidth = 0;  // the frames drawn into, in pixels
    int32_t frameHeight = 0;
    // The video's storage size; the frame's own size when 0.
    int32_t storageWidth = 0;
    int32_t storageHeight = 0;
    // Width over height of one frame pixel as shown; 0 or 1 for square
    // pixels.
    double pixelAspect = 0;
    std::string fontsDir;  // a folder of extra fonts; empty for none
    LookOverride look;
    // Percent of every colour's signal drawn (option -white: reference white
    // on HDR video).
    int32_t whiteLevel = 100;
};
