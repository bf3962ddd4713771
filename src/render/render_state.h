#pragma once
// The renderer's per-instance record: surface sizes, style settings, the
// drawing surface and font, the canvas, the working copy and its
// converters, which it lends the compositor, and the flags that decide
// when text is drawn again.

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/text_markup.h"
#include "render/rgb_colour.h"
#include "render/subtitle_image.h"

struct SwsContext;

// The bytes of one canvas pixel.
constexpr int kCanvasPixelBytes = 4;

struct RenderState {
    RgbColour textColour;
    RgbColour outlineColour;
    int32_t opacity;     // percent, 0 to 100
    int32_t textBottom;  // surface row, from the top, at which the text block ends
    int32_t surfaceWidth;
    int32_t surfaceHeight;
    int64_t time;              // media time of the last frame with a time >= 0, ms
    AVPicture workingPicture;  // BGR24 copy of the frame, own buffer
    AVPicture framePicture;    // YUV 4:2:0; planes point at the current frame
    int32_t outlineWidth;      // pixels; 0 means no outline
    LOGFONTA logFont;          // description of the font last created
    HFONT font;                // null when none could be created
    HDC memoryDC;              // made at the first frame that draws
    HBITMAP bitmap;            // 24-bit surface selected for drawing
    void* bitmapBits;          // the bitmap's pixel bytes
    uint8_t* ownFramePlane;    // framePicture's own buffer, freed at teardown
    bool enabled;              // creation completed
    int32_t scalerFlags;
    bool textUnchanged;        // the text equals the one drawn before
    bool styleDirty;           // a style setting changed since the last drawing
    SwsContext* toBgrContext;  // YUV 4:2:0 frame -> BGR24 working copy
    SwsContext* toYuvContext;  // BGR24 working copy -> YUV 4:2:0 frame
    int32_t canvasHeight;
    int32_t canvasWidth;
    // canvasWidth x canvasHeight pixels of kCanvasPixelBytes: blue, green,
    // red, coverage (0-100), bottom row first.
    uint8_t* canvas;
    int32_t lineSpacing;  // extra pixels between lines, 0 to canvasHeight
    int32_t wrapMargin;   // pixels kept free at each side, beyond the 10 always kept
    // Set by a redraw whose block had to move to stay inside the surface.
    bool blockShifted;
    // The style the markup of the text being drawn gives it, owned by the
    // caller, which sets it before each drawing; null for none.
    const TextMarkup* markup;
    // The font in italic (index 1), bold (2) and both (3), made from
    // logFont when markup first asks for them; null until then.
    HFONT styleFonts[4];
    // The box behind each line: its colour and opacity (0 to 255; 0 draws
    // none), and the boxes of the lines drawn last, blended before the
    // canvas, their pixels the row of boxCoverage.
    RgbColour boxColour;
    int32_t boxOpacity;
    std::vector<SubtitleImage> lineBoxes;
    std::vector<uint8_t> boxCoverage;
    // Canvas rows outside paintedFirstRow..paintedLastRow are all zero, so a
    // redraw clears and the blend visits only the painted rows. Empty when
    // paintedFirstRow > paintedLastRow.
    int32_t paintedFirstRow;
    int32_t paintedLastRow;
    // Columns outside paintedFirstColumn..paintedLastColumn of the painted
    // rows are all zero; the whole width until a redraw has found them.
    int32_t paintedFirstColumn;
    int32_t paintedLastColumn;
};

// A new record for a surface of width x height, or null when the record
// itself cannot be allocated. When a picture or the canvas cannot be made
// (no pixels, a size too large to address, or no memory) the record is
// returned with `enabled` false.
RenderState* CreateRenderState(int width, int height);

// Frees the record and everything it holds; null is allowed.
void DestroyRenderState(RenderState* renderState);
