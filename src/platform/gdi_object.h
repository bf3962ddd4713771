#pragma once
// The record behind a font or bitmap handle.

#include <memory>

#include "platform/dib_section.h"
#include "platform/gdi_font.h"

struct GdiDeviceContext;

enum class GdiObjectKind { Font, Bitmap };

struct GdiObject {
    GdiObjectKind kind = GdiObjectKind::Font;
    // Stock objects are shared, never change and are never deleted.
    bool stock = false;
    // Current selections and saved states that refer to the object; it can
    // be deleted only at 0.
    int useCount = 0;
    // The context a bitmap belongs to while useCount is above 0: a bitmap
    // is selected into one context at a time.
    const GdiDeviceContext* holder = nullptr;
    std::unique_ptr<GdiFont> font;
    std::unique_ptr<DibSection> bitmap;
};

// The stock font (drawn with the context's default font) and the stock
// bitmap (no pixels), which a memory context starts with.
GdiObject* StockFont();
GdiObject* StockBitmap();
