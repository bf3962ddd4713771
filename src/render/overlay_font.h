#pragma once
// The font in which the overlay draws, made from a FontSpec.

#include "platform/gdi.h"
#include "render/font_spec.h"

struct RenderState;

// The face name to use for a requested one: the name itself when it is not
// empty, null otherwise (the caller then uses "Arial").
const char* OverlayFaceName(const char* requestedName);

// Replaces the render state's font by one made from `fontSpec` and marks the
// style dirty. Returns 0, or -1 when no font could be created.
int CreateOverlayFont(RenderState* renderState, const FontSpec* fontSpec);

// The font for text the markup makes italic or bold: made from the
// render state's logFont once and kept until the font is made anew. Null
// when the font already has that style (or it cannot be made): the text is
// then drawn in the render state's font. Real italic and bold faces are
// used where fontconfig has them, and synthesised otherwise.
HFONT StyleFont(RenderState* renderState, bool italic, bool bold);

// Deletes the fonts StyleFont made.
void DeleteStyleFonts(RenderState* renderState);
