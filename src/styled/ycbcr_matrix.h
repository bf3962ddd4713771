#pragma once
// The colour a script's text gets in the compositor's working copy when
// the script names the Y'CbCr matrix its colours were meant for: the
// script's R'G'B' is turned into Y'CbCr with that matrix and read back
// with the working copy's own (BT.601, limited range), so that the frame
// ends up with the samples the script's author saw.

extern "C" {
#include <ass/ass_types.h>
}

#include "render/rgb_colour.h"

RgbColour ColourForMatrix(RgbColour colour, ASS_YCbCrMatrix matrix);
