#pragma once
// The record behind a device context handle: the screen's context or a
// memory context, with its stack of saved states.

#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_font.h"

constexpr int OPAQUE_BACKGROUND = 2;

struct GdiDeviceState {
    int mapMode = MM_TEXT;
    int backgroundMode = OPAQUE_BACKGROUND;
    COLORREF textColour = 0;
    GdiObject* font = nullptr;
    GdiObject* bitmap = nullptr;
};

struct GdiDeviceContext {
    bool screen = false;
    GdiDeviceState state;
    std::vector<GdiDeviceState> saved;
    // The font drawn with while the stock font is selected; made on first use.
    std::unique_ptr<GdiFont> defaultFont;
};
