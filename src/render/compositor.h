#pragma once
// Compositing: the per-frame operation that blends the rendered text into a
// YUV 4:2:0 frame in place.

#include <cstdint>

struct RenderState;

// planes: the frame's three YUV 4:2:0 planes, at the surface size;
// lineSizes: its luma and chroma line sizes. text: 8-bit when isWide is
// false, UTF-16 otherwise, zero-terminated. Returns 1 when the frame was
// composited, 0 when the drawing surface could not be created (the frame is
// then untouched).
int RenderFrame(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2],
                const void* text, bool isWide);

// Blends the canvas into the working picture with its coverage and the
// overall opacity.
void BlendCanvas(RenderState* renderState);
