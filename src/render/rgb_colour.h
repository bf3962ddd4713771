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

// The colour at `percent` of its signal, rounded: on HDR video full signal
// is the display's peak, and subtitles are drawn at reference white
// instead. Values outside 1 to 99 keep the colour as it is.
inline RgbColour AtLevel(RgbColour colour, int32_t percent) {
    if (percent <= 0 || percent >= 100) return colour;
    const auto scale = [percent](uint8_t value) {
        return static_cast<uint8_t>((value * percent + 50) / 100);
    };
    return RgbColour{scale(colour.red), scale(colour.green), scale(colour.blue)};
}
