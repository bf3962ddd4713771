#pragma once
// Compositing: the per-frame operation that blends the rendered text into a
// frame in place. Only the part of the frame that holds text is converted
// into the 24-bit working copy and back, and only the samples that drawn
// pixels cover are written into the frame; every other sample keeps its
// value.

#include <cstdint>

#include "render/covered_samples.h"

struct RenderState;

// planes: the frame's three YUV 4:2:0 planes, at the surface size;
// lineSizes: its luma and chroma line sizes. text: 8-bit when isWide is
// false, UTF-16 otherwise, zero-terminated. Returns 1 when the frame was
// composited, 0 when the drawing surface could not be created (the frame is
// then untouched).
int RenderFrame(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2],
                const void* text, bool isWide);

// Creates the drawing surface when it is missing and draws the text again
// when it or a style setting changed, finding the painted columns anew.
// Returns 0 when the surface cannot be created.
int PrepareCanvas(RenderState* renderState, const void* text, bool isWide);

// The part of the frame a composite converts, rows [firstRow, firstRow +
// rows) of columns [firstColumn, firstColumn + columns): the pixels the
// canvas may change, with the margin the converters' filters reach across,
// aligned to 8 rows and 128 columns (or the frame's edges). Empty when nothing would be drawn:
// no canvas, an empty canvas or an opacity of 0 or less.
struct FrameBand {
    int32_t firstRow;
    int32_t rows;
    int32_t firstColumn;
    int32_t columns;
    bool Empty() const { return rows <= 0 || columns <= 0; }
};
FrameBand BandToComposite(const RenderState& renderState);

// The band's pixels of `bandPicture` hold the frame's: converts them
// into the working copy, blends the canvas and converts them back into
// `bandPicture`; `coverMask` then tells the covered pixels. Returns false,
// leaving the band's pixels, when a converter is missing or cannot be made.
bool CompositeBand(RenderState* renderState, const FrameBand& band);

// The pixels the last blend covered, by frame row.
CoveredPixels CoveredByBlend(const RenderState& renderState);

// Blends the canvas into the working picture with its coverage and the
// overall opacity, and marks in `coverMask` the pixels that the blend
// changes.
void BlendCanvas(RenderState* renderState);
