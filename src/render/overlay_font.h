#pragma once
// The font in which the overlay draws, made from a FontSpec.

#include "render/font_spec.h"

struct RenderState;

// The face name to use for a requested one: the name itself when it is not
// empty, null otherwise (the caller then uses "Arial").
const char* OverlayFaceName(const char* requestedName);

// Replaces the render state's font by one made from `fontSpec` and marks the
// style dirty. Returns 0, or -1 when no font could be created.
int CreateOverlayFont(RenderState* renderState, const FontSpec* fontSpec);
