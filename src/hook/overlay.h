#pragma once
// The subtitle overlay: set-up at the end of Configure, one step per frame
// between the two pixel-format conversions, and the teardown in Release.

#include <cstdint>

struct HookContext;

void OverlaySetup(HookContext* context);
// planes: the working picture's three YUV 4:2:0 planes; lineSizes: its
// first two line sizes; frameWidth x frameHeight: the frame's size, which
// must match the surface for anything to be drawn; time: the media time in
// milliseconds.
void OverlayStep(HookContext* context, uint8_t* const planes[3], const int lineSizes[2],
                 int frameWidth, int frameHeight, int64_t time);
// The overlay step up to the drawing: stores the time, looks up the text
// and compares it with the last one. Returns the text to render (UTF-16,
// with *isWide set, as it is drawn), or null when the frame gets no
// subtitles.
const void* OverlayText(HookContext* context, int frameWidth, int frameHeight, int64_t time,
                        bool* isWide);
void OverlayTeardown(HookContext* context);
