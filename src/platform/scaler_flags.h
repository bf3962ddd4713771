#pragma once
// Flags for converters from YUV 4:2:0 into packed RGB frames.

// libswscale's fast vector path of that conversion leaves the last columns
// of every row unwritten when the width is not a multiple of its block
// size; the accurately rounding path converts them all. Returns `flags`,
// with SWS_ACCURATE_RND added for such widths.
int YuvToRgbScalerFlags(int flags, int width);
