#pragma once
// The write-back of a composited band: only the samples that drawn pixels
// touch leave the converted copy; every other bit of the frame stays.

#include <cstdint>

#include "platform/picture.h"

// Where the covered pixels are: `mask` holds `width` bytes per row, top
// row first, 1 where a pixel is covered, 0 elsewhere; only rows firstRow to
// lastRow and columns firstColumn to lastColumn (inclusive) are read.
struct CoveredPixels {
    const uint8_t* mask;
    int width;
    int height;
    int firstRow;
    int lastRow;
    int firstColumn;
    int lastColumn;
};

// Copies from `source` into `target` (both in `pixelFormat` at the mask's
// size) the bits of every sample a covered pixel lies in: a luma or RGB
// sample when its pixel is covered, a subsampled chroma sample when any
// pixel of its footprint is. Returns false, changing nothing, for a format
// without a description or a hardware format, or when scratch memory cannot
// be had.
bool WriteCoveredSamples(AVPicture* target, const AVPicture& source, AVPixelFormat pixelFormat,
                         const CoveredPixels& covered);
