#pragma once
// The plain text look's images: the canvas, drawn again when its text or
// style changed, and the boxes behind its lines, as the compositor blends
// them; and the composite of a YUV 4:2:0 frame with them in one call.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture.h"
#include "render/cue_to_draw.h"
#include "render/subtitle_image.h"

struct Compositor;
struct RenderState;

// Has the compositor use the render state's working copy and converters.
void LendRenderStateWorkingCopy(Compositor* compositor, RenderState* renderState);

// Composites the text into a frame through `compositor`, which then uses
// the render state's working copy. planes: the frame's three YUV 4:2:0
// planes, at the surface size; lineSizes: its luma and chroma line sizes. text: 8-bit when isWide
// is false, UTF-16 otherwise, zero-terminated. True when the frame was composited (or there was
// nothing to blend); false when the render state is unusable, the drawing surface could not be
// created or the compositing failed, and the frame is then untouched.
bool RenderFrame(RenderState* renderState, Compositor* compositor, uint8_t* const planes[3],
                 const int lineSizes[2], const void* text, bool isWide);

// Creates the drawing surface when it is missing and draws the text again
// when it or a style setting changed, finding the painted columns anew.
// False when the surface cannot be created.
bool PrepareCanvas(RenderState* renderState, const void* text, bool isWide);

// The same for cues drawn each on its own (RedrawCues).
bool PrepareCueCanvas(RenderState* renderState, const std::vector<CueToDraw>& cues);

// The painted part of the canvas as an image at its overall opacity; false
// when nothing would be drawn: no canvas, an empty canvas or an opacity of
// 0 or less.
bool CanvasImage(const RenderState& renderState, SubtitleImage* image);

// What the plain text look blends into a frame: the boxes behind its lines
// at their opacity times the overall one, then the canvas; empty when
// nothing would be drawn. The images point into the render state.
std::vector<SubtitleImage> TextImages(const RenderState& renderState);

// Blends the canvas into the render state's working picture, lent to the
// compositor, with its
// coverage and the overall opacity, and marks in its cover mask the pixels
// that the blend changes.
void BlendCanvas(RenderState* renderState, Compositor* compositor);
