#pragma once
// The subtitle overlay: set-up at the end of Configure, one step per frame
// between the two pixel-format conversions, and the teardown in Release.

#include <cstdint>
#include <vector>

#include "render/subtitle_image.h"

struct HookContext;
struct LookOverride;
struct PluginOptionValues;

// Creates the subtitle source and the render state from the copied values
// and `options`, and in styled mode (option -styled 1) for an ASS/SSA file
// the styled renderer, with `look` overriding the file's styles. When it
// fails part-way (out of memory), nothing of the overlay is kept.
void OverlaySetup(HookContext* context, const PluginOptionValues& options,
                  const LookOverride& look);
// planes: the working picture's three YUV 4:2:0 planes; lineSizes: its
// first two line sizes; frameWidth x frameHeight: the frame's size, which
// must match the surface for anything to be drawn; time: the media time in
// milliseconds. False when the drawing failed before the frame was
// written (the frame is then as it came).
bool OverlayStep(HookContext* context, uint8_t* const planes[3], const int lineSizes[2],
                 int frameWidth, int frameHeight, int64_t time);
// The overlay step up to the compositing, for frames that the hook converts
// itself: stores the time, looks up and compares the text and draws it into
// the canvas when needed. *ready tells whether the canvas is to be
// composited into the frame. False as for OverlayStep.
bool OverlayPrepare(HookContext* context, int frameWidth, int frameHeight, int64_t time,
                    bool* ready);
// The styled renderer's images for the frame's time, for a frame of the
// surface's size (rgbFrame: stored as RGB); null when there is nothing to
// draw. False as for OverlayStep.
bool OverlayStyledImages(HookContext* context, int frameWidth, int frameHeight, int64_t time,
                         bool rgbFrame, const std::vector<SubtitleImage>** images);
void OverlayTeardown(HookContext* context);
