#pragma once
// A colour as the renderer stores its style settings.

#include <cstdint>

#include "platform/gdi.h"

struct RgbColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// A Windows colour value, 0x00BBGGRR.
inline RgbColour ColourOfColourRef(COLORREF colour) {
    return RgbColour{static_cast<uint8_t>(colour & 0xFF),
                     static_cast<uint8_t>((colour >> 8) & 0xFF),
                     static_cast<uint8_t>((colour >> 16) & 0xFF)};
}
