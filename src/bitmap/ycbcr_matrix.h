#pragma once
// The Y'CbCr matrices that bitmap subtitle palettes and frames are coded
// in, and the change of a palette colour from one to another.

#include <cstdint>

enum class YcbcrMatrix : uint8_t { kBt601, kBt709, kBt2020 };

// A palette colour, 0xAARRGGBB, as the RGB whose `working` Y'CbCr equals
// the colour's `frame` Y'CbCr: the compositor converts its working copy
// with `working`, so a frame coded with `frame` gets the colour itself.
// Alpha is kept; both Y'CbCr in studio range.
uint32_t ColourForFrame(uint32_t argb, YcbcrMatrix frame, YcbcrMatrix working);
