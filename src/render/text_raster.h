#pragma once
// Text rasterisation: the memory device context and bitmap, the placement
// of the text block, the line layout and the canvas rebuild.

#include <vector>

#include "platform/gdi.h"
#include "render/cue_layout.h"
#include "render/cue_to_draw.h"

struct RenderState;

// Creates the memory device context and the bitmap when either is missing.
// False when either cannot be made.
bool EnsureSurface(RenderState* renderState);

// Draws `text` (8-bit when isWide is false, UTF-16 otherwise, zero-terminated)
// into the bitmap and rebuilds the canvas; clears styleDirty.
void RedrawText(RenderState* renderState, const void* text, bool isWide);

// Draws each shown one of `cues` on its own into the bitmap and rebuilds
// the canvas; clears styleDirty. A cue is placed where its markup asks
// (bottom without) and moved off those on screen when it came (PlaceCues),
// so that none overlaps another and none moves while it is shown.
void RedrawCues(RenderState* renderState, const std::vector<CueToDraw>& cues);

// Draws the lines of `layout` in `rect` and converts the bitmap into the
// canvas.
void DrawLines(RenderState* renderState, const RECT& rect, const CueLayout& layout);
