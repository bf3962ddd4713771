#pragma once
// Text metrics in pixels as GDI reports them, from the face's OS/2 and hhea
// tables.

#include <ft2build.h>
#include FT_FREETYPE_H

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent
    int externalLeading = 0;
};

// The metrics at an em of emPixels pixels.
FontMetrics ComputeFontMetrics(FT_Face face, double emPixels);

// The em, in pixels, at which ascent + descent is cellHeight; 0 when the face
// has no usable vertical metrics.
double EmForCellHeight(FT_Face face, int cellHeight);
