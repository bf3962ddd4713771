#pragma once
// What a script may ask libass to draw. A font of 10000 pixels, a scale of
// 100000 % or a script one row high makes libass rasterise glyphs of
// gigabytes; such values are clamped in the track libass has read, before
// anything is rendered, each clamped event named in one warning:
//   - the effective font size (style size x \fscy x the PlayRes scale, an
//     animation's targets included) to 4 times the frame height, and its
//     width (with \fscx) likewise, since libass draws all of a line;
//   - \fscx and \fscy to 10000 %;
//   - PlayResX and PlayResY to at least 16;
//   - \blur and \be to what libass itself draws at most.

#include <ass/ass.h>

#include <functional>
#include <string>

using BudgetWarning = std::function<void(const std::string&)>;

// Clamps `track`'s script size, styles and events in place; `warn` (when
// set) hears of each style and event changed, the first few by name.
void ClampToBudget(ASS_Track* track, const BudgetWarning& warn);

// libass's cache limits for one of `instances` renderers drawing into
// frames of this size: the budget for the frame size, split among them.
struct AssCacheLimits {
    int glyphs = 0;
    int bitmapMegabytes = 0;
};
AssCacheLimits CacheLimitsFor(int frameWidth, int frameHeight, int instances);
