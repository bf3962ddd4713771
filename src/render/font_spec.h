#pragma once
// The description from which the overlay font is made; filled from the
// plug-in's options.

#include <cstdint>

struct FontSpec {
    int32_t height;  // option fh: character height in points
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;  // option fw
    uint8_t italic;  // low byte of option italic
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[32];  // option fn, zero-terminated, at most 31 characters
};
