#pragma once
// Colours written as text, as subtitle markup and options write them.

#include <string_view>

#include "platform/gdi.h"

// "#RRGGBB", "RRGGBB", "0xRRGGBB", "#RGB" (hexadecimal, any case) or one of
// the sixteen basic HTML colour names and "grey", "orange"; false when the
// text is none of these.
bool ParseColourText(std::string_view text, COLORREF* colour);

// A colour as override tags write it, "&HBBGGRR&" (the ampersands and the
// H optional; an alpha byte before blue is ignored): blue, green and red,
// the order COLORREF keeps them in.
bool ParseBgrColourText(std::string_view text, COLORREF* colour);

// "COLOUR" or "COLOUR@OPACITY", OPACITY from 0.0 (transparent) to 1.0 or a
// percentage ("60%"): the colour and the opacity from 0 to 255, opaque when
// none is given. False when either part is none of these.
bool ParseColourWithOpacity(std::string_view text, COLORREF* colour, int* opacity);
