#pragma once
// A colour as the renderer stores its style settings.

#include <cstdint>

struct RgbColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
