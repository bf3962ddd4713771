#pragma once
// The write-back into palettised frames, which libswscale cannot write: each
// covered pixel gets the index of the palette colour nearest to its
// composited colour; the palette and every other pixel stay as they are.

#include "platform/picture.h"
#include "render/covered_samples.h"

// target: a PAL8 picture at the mask's size (plane 0 indices, plane 1 the
// palette of 256 native-endian 0xAARRGGBB entries); colours: the composited
// BGR24 picture of the same size. Returns false, changing nothing, when a
// plane is missing.
bool WriteCoveredPaletteIndices(AVPicture* target, const AVPicture& colours,
                                const CoveredPixels& covered);
