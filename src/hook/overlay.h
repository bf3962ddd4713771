#pragma once
// The subtitle overlay: set-up at the end of Configure, the plain look's
// images for each frame, and the teardown in Release.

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
// The plain look's images for a frame: stores the time, looks up and
// compares the text and draws it into the canvas when needed. The frame's
// size (frameWidth x frameHeight) must match the surface for anything to be
// drawn; time: the media time in milliseconds. Empty when nothing is to be
// drawn. False when the drawing failed (out of memory); the images are then
// empty.
bool OverlayTextImages(HookContext* context, int frameWidth, int frameHeight, int64_t time,
                       std::vector<SubtitleImage>* images);
// Gives the instance the look that draws its subtitles: styled when it has
// a styled renderer, else bitmap subtitles when it has a bitmap overlay,
// else plain text when it has a render state; none otherwise.
void ChooseLook(HookContext* context);
void OverlayTeardown(HookContext* context);
