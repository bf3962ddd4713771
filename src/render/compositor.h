#pragma once
// Compositing: the per-frame operation that blends subtitle images into a
// frame in place, whatever its pixel format. Only the part of the frame
// that the images cover is converted into the 24-bit working copy and
// back, and only the samples that blended pixels cover are written into
// the frame; every other sample keeps its value.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture.h"
#include "render/cue_to_draw.h"
#include "render/subtitle_image.h"

struct FormatBridge;
struct RenderState;

// planes: the frame's three YUV 4:2:0 planes, at the surface size;
// lineSizes: its luma and chroma line sizes. text: 8-bit when isWide is
// false, UTF-16 otherwise, zero-terminated. True when the frame was
// composited (or there was nothing to blend); false when the render state is
// unusable, the drawing surface could not be created or the compositing
// failed, and the frame is then untouched.
bool RenderFrame(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2],
                 const void* text, bool isWide);

// Creates the drawing surface when it is missing and draws the text again
// when it or a style setting changed, finding the painted columns anew.
// False when the surface cannot be created.
bool PrepareCanvas(RenderState* renderState, const void* text, bool isWide);

// The same for cues drawn each on its own (RedrawCues).
bool PrepareCueCanvas(RenderState* renderState, const std::vector<CueToDraw>& cues);

// Blends the prepared canvas, and the boxes behind its lines, into a YUV
// 4:2:0 frame (planes and line sizes as for RenderFrame). True when the
// frame was composited or there was nothing to blend.
bool CompositeCanvas(RenderState* renderState, uint8_t* const planes[3], const int lineSizes[2]);

// The painted part of the canvas as an image at its overall opacity; false
// when nothing would be drawn: no canvas, an empty canvas or an opacity of
// 0 or less.
bool CanvasImage(const RenderState& renderState, SubtitleImage* image);

// What the plain text look blends into a frame: the boxes behind its lines
// at their opacity times the overall one, then the canvas; empty when
// nothing would be drawn. The images point into the render state.
std::vector<SubtitleImage> TextImages(const RenderState& renderState);

enum class CompositeResult {
    kDone,                // composited, or nothing to composite
    kNoWorkingConverter,  // frame format -> YUV 4:2:0 cannot be made
    kNoReturnConverter,   // YUV 4:2:0 -> frame format cannot be made
    kFailed,              // a buffer or a conversion failed
};

// Blends `images` in list order into `frame`, a picture in `format` at the
// render state's surface size. A frame in another format than YUV 4:2:0
// goes through `bridge` (then not null); a palettised frame gets, for each
// covered pixel, the palette entry nearest to its composited colour. The
// frame is written only when everything succeeded.
CompositeResult CompositeImages(RenderState* renderState, FormatBridge* bridge, AVPicture* frame,
                                AVPixelFormat format, const SubtitleImage* images, size_t count);

// Blends the canvas into the working picture with its coverage and the
// overall opacity, and marks in `coverMask` the pixels that the blend
// changes.
void BlendCanvas(RenderState* renderState);
