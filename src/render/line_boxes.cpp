/*
 * Turns each drawn line into a padded rectangle clipped to the surface and appends it to the
 * render state's boxes, all sharing one row of full coverage.
 */
#include "render/line_boxes.h"

#include <algorithm>
#include <climits>

#include "render/render_state.h"

void MakeLineBoxes(RenderState* state, const std::vector<DrawnLine>& lines, int64_t lineHeight,
                   int64_t rowOffset) {
    if (state->boxOpacity <= 0 || lines.empty()) return;
    const int64_t u = std::max(state->outlineWidth, 0);
    // Line height 40 and outline 2 pad by 2 + 8 = 10 columns and 2 + 3 = 5 rows.
    const int64_t across = u + std::max<int64_t>(2, lineHeight / 5);
    const int64_t down = u + lineHeight / 12;
    // The boxes keep pointers into this row, so it must not be reallocated while they are in use.
    state->boxCoverage.assign(static_cast<size_t>(state->surfaceWidth), 255);
    int64_t previousBottom = INT64_MIN;
    for (const DrawnLine& line : lines) {
        const int64_t left = std::max<int64_t>(line.left - across, 0);
        const int64_t right =
            std::min<int64_t>(line.left + line.width + across, state->surfaceWidth);
        // Needs lines ordered top to bottom: with that padding and no offset, a line at row 0 ends
        // its box at 45, so one at row 40 starts there, not at 35.
        const int64_t top = std::max({line.top + rowOffset - down, previousBottom, int64_t{0}});
        const int64_t bottom =
            std::min<int64_t>(line.top + rowOffset + lineHeight + down, state->surfaceHeight);
        // A box clipped to nothing does not move the limit for the next.
        if (left >= right || top >= bottom) continue;
        previousBottom = bottom;
        SubtitleImage box{};
        box.kind = SubtitleImageKind::kAlphaMask;
        box.x = static_cast<int32_t>(left);
        box.y = static_cast<int32_t>(top);
        box.width = static_cast<int32_t>(right - left);
        box.height = static_cast<int32_t>(bottom - top);
        box.stride = 0;  // every row is the same full row
        box.pixels = state->boxCoverage.data();
        box.colour = state->boxColour;
        box.opacity = state->boxOpacity;
        state->lineBoxes.push_back(box);
    }
}
