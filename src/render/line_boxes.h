#pragma once
// The boxes behind the lines of plain text: one image of the box colour
// per drawn line, blended before the canvas.

#include <cstdint>
#include <vector>

struct RenderState;

// Where a wrapped line was drawn, in bitmap pixels.
struct DrawnLine {
    int64_t left;
    int64_t top;
    int64_t width;
};

// Adds to the render state's line boxes the box behind each of `lines`
// (none when boxOpacity is 0): `rowOffset` rows lower in the frame than in
// the bitmap, padded around the line and its outline, and each starting
// below the one above it, so that translucent boxes never overlap.
void MakeLineBoxes(RenderState* state, const std::vector<DrawnLine>& lines, int64_t lineHeight,
                   int64_t rowOffset);
