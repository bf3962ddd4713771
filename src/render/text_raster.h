#pragma once
// Text rasterisation: the memory device context and bitmap, the placement
// of the text block, the line layout and the canvas rebuild.

#include "platform/gdi.h"

struct RenderState;

// Line feeds at which a text counts as having no lines at all.
constexpr int kMaxLineFeeds = 50;

// Creates the memory device context and the bitmap when either is missing.
// Returns 1 on success, 0 on failure.
int EnsureSurface(RenderState* renderState);

// Draws `text` (8-bit when isWide is false, UTF-16 otherwise, zero-terminated)
// into the bitmap and rebuilds the canvas; clears styleDirty.
void RedrawText(RenderState* renderState, const void* text, bool isWide);

// Lays the lines of `text` out in `rect`, draws them and converts the
// bitmap into the canvas.
void DrawLines(RenderState* renderState, const RECT& rect, const void* text, bool isWide);
