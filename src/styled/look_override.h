#pragma once
// The look options a user gave explicitly in styled mode, which replace
// the script's own styles on dialogue events (positioned and animated
// events keep the author's look).

#include <cstdint>
#include <string>

#include "render/rgb_colour.h"

struct LookOverride {
    bool fontName = false;
    std::string faceName;
    bool fontHeight = false;
    int32_t points = 0;  // as -fh: the font height in points
    bool colours = false;
    RgbColour text{255, 255, 255};
    RgbColour outline{0, 0, 0};
    int32_t transparency = 0;  // percent, as -alpha
    bool outlineWidth = false;
    int32_t outlinePixels = 0;
    bool attributes = false;
    bool italic = false;
    int32_t weight = 400;
    bool position = false;
    int32_t textBottom = 0;  // frame row, from the top, at which dialogue ends

    bool Any() const {
        return fontName || fontHeight || colours || outlineWidth || attributes || position;
    }
};
