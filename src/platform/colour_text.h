#pragma once
// Colours written as text, as subtitle markup and options write them.

#include <string_view>

#include "platform/gdi.h"

// "#RRGGBB", "RRGGBB", "0xRRGGBB", "#RGB" (hexadecimal, any case) or one of
// the sixteen basic HTML colour names and "grey", "orange"; false when the
// text is none of these.
bool ParseColourText(std::string_view text, COLORREF* colour);
