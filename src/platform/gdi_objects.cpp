// Device contexts, bitmaps and the selection of objects into contexts.

#include <new>

#include "platform/gdi.h"
#include "platform/gdi_device_context.h"
#include "platform/gdi_object.h"

namespace {

constexpr int kScreenPixelsPerInch = 96;
// SetTextColor stores only the low 24 bits of a colour, so this failure value differs from
// whatever it stored earlier.
constexpr COLORREF kInvalidColour = 0xFFFFFFFF;

// Takes one count for a selection or a saved state. Stock objects are left untouched, so their
// useCount stays 0. A font may be counted by several contexts and its holder then names just the
// latest, but SelectObject keeps a counted bitmap to one context.
void Retain(GdiObject* object, const GdiDeviceContext* dc) {
    if (object->stock) {
        return;
    }
    ++object->useCount;
    object->holder = dc;
}

void Unretain(GdiObject* object) {
    if (object->stock) {
        return;
    }
    // The holder goes only with the last count, so a bitmap that just a saved state refers to
    // still belongs to its context.
    if (--object->useCount == 0) {
        object->holder = nullptr;
    }
}

void RetainState(const GdiDeviceState& state, const GdiDeviceContext* dc) {
    Retain(state.font, dc);
    Retain(state.bitmap, dc);
}

void UnretainState(const GdiDeviceState& state) {
    Unretain(state.font);
    Unretain(state.bitmap);
}

// Running out of memory for a context or a font record throws: a null
// handle would mean "no such object" and make the caller draw otherwise.
HDC NewContext(bool screen) {
    auto* dc = new GdiDeviceContext;
    dc->screen = screen;
    dc->state.font = StockFont();
    dc->state.bitmap = StockBitmap();
    return dc;
}

// Gives back the counts of the current state and of each saved one before the context goes;
// without this DeleteObject would refuse those objects for good. The objects themselves are not
// freed here.
void FreeContext(HDC dc) {
    UnretainState(dc->state);
    for (const GdiDeviceState& state : dc->saved) {
        UnretainState(state);
    }
    delete dc;
}

// The stock object has neither a GdiFont nor a DibSection, so code that follows those pointers
// must test them first.
GdiObject MakeStockObject(GdiObjectKind kind) {
    GdiObject object;
    object.kind = kind;
    object.stock = true;
    return object;
}

}  // namespace

GdiObject* StockFont() {
    // Built on the first call and kept until the program ends, so each call returns the same
    // address.
    static GdiObject font = MakeStockObject(GdiObjectKind::Font);
    return &font;
}

GdiObject* StockBitmap() {
    static GdiObject bitmap = MakeStockObject(GdiObjectKind::Bitmap);
    return &bitmap;
}

HDC GetDC(HWND hwnd) {
    // There are no windows: only the screen has a context.
    return hwnd ? nullptr : NewContext(true);
}

int ReleaseDC(HWND hwnd, HDC dc) {
    // Takes only contexts from GetDC; DeleteDC takes only those from CreateCompatibleDC.
    if (hwnd || !dc || !dc->screen) {
        return 0;
    }
    FreeContext(dc);
    return 1;
}

int GetDeviceCaps(HDC dc, int index) {
    return dc && index == LOGPIXELSY ? kScreenPixelsPerInch : 0;
}

HDC CreateCompatibleDC(HDC) { return NewContext(false); }

BOOL DeleteDC(HDC dc) {
    if (!dc || dc->screen) {
        return 0;
    }
    FreeContext(dc);
    return 1;
}

int SaveDC(HDC dc) {
    if (!dc) {
        return 0;
    }
    // The copy is pushed before it is counted, so a push that throws leaves the counts as they
    // were. A bitmap selected once goes from useCount 1 to 2. The level returned starts at 1.
    dc->saved.push_back(dc->state);
    RetainState(dc->state, dc);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int savedLevel) {
    if (!dc) {
        return 0;
    }
    const long long levels = static_cast<long long>(dc->saved.size());
    // A negative level counts back from the newest: with 3 saved states, -1 gives 3 and -3 gives
    // 1, while 0 and -4 both give 0 and are refused. The wider type keeps the sum from
    // overflowing.
    const long long level = savedLevel < 0 ? levels + 1 + savedLevel : savedLevel;
    if (level < 1 || level > levels) {
        return 0;
    }
    // Only the current state and the states above the restored one give up their counts. Restoring
    // level 2 of 4 takes index 1, releases indexes 2 and 3, and leaves one saved state, so a level
    // can be restored once.
    UnretainState(dc->state);
    dc->state = dc->saved[static_cast<size_t>(level - 1)];
    // The restored state keeps the reference its saved copy held.
    for (size_t i = static_cast<size_t>(level); i < dc->saved.size(); ++i) {
        UnretainState(dc->saved[i]);
    }
    dc->saved.resize(static_cast<size_t>(level - 1));
    return 1;
}

int SetMapMode(HDC dc, int mode) {
    // Only the pixel mapping is offered.
    if (!dc || mode != MM_TEXT) {
        return 0;
    }
    const int previous = dc->state.mapMode;
    dc->state.mapMode = mode;
    return previous;
}

int SetBkMode(HDC dc, int mode) {
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE_BACKGROUND)) {
        return 0;
    }
    const int previous = dc->state.backgroundMode;
    dc->state.backgroundMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!dc) {
        return kInvalidColour;
    }
    const COLORREF previous = dc->state.textColour;
    // Drops the top byte, leaving 8 bits each of blue, green and red.
    dc->state.textColour = colour & 0x00FFFFFF;
    return previous;
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont) {
        return nullptr;
    }
    std::unique_ptr<GdiFont> font = GdiFont::Create(*logFont);
    if (!font) {
        return nullptr;
    }
    auto* object = new GdiObject;
    object->kind = GdiObjectKind::Font;
    object->font = std::move(font);
    return object;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    // Cleared before the checks, so every failure below leaves the caller with a null pointer.
    if (bits) {
        *bits = nullptr;
    }
    // Only memory-backed 24-bit bitmaps without a palette are offered.
    if (!info || usage != DIB_RGB_COLORS || section || offset != 0) {
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // INT32_MIN is refused because it cannot be negated. Other negative heights mean rows stored
    // top first: -480 becomes 480 rows with topDown set.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biBitCount != 24 || header.biCompression != BI_RGB || header.biHeight == INT32_MIN) {
        return nullptr;
    }
    const bool topDown = header.biHeight < 0;
    std::unique_ptr<DibSection> dib =
        CreateDibSection(header.biWidth, topDown ? -header.biHeight : header.biHeight, topDown);
    if (!dib) {
        return nullptr;
    }
    // Lack of memory is reported here as a null handle, and the unique_ptr frees the pixels on the
    // way out.
    auto* object = new (std::nothrow) GdiObject;
    if (!object) {
        return nullptr;
    }
    object->kind = GdiObjectKind::Bitmap;
    object->bitmap = std::move(dib);
    // The caller only borrows the pixels: they belong to the object and go when DeleteObject
    // deletes it.
    if (bits) {
        *bits = object->bitmap->pixels.get();
    }
    return object;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object) {
        return nullptr;
    }
    GdiObject** slot = object->kind == GdiObjectKind::Font ? &dc->state.font : &dc->state.bitmap;
    // A bitmap that this context's own saved states hold may be selected again, since its holder
    // is this context. The stock bitmap has useCount 0 and so fits into several memory contexts at
    // once.
    if (object->kind == GdiObjectKind::Bitmap) {
        // The screen has no bitmap to replace, and a bitmap belongs to one
        // context at a time.
        const bool elsewhere = object->useCount > 0 && object->holder != dc;
        if (dc->screen || elsewhere) {
            return nullptr;
        }
    }
    GdiObject* previous = *slot;
    // Counting the new object first means that reselecting the current one goes from 1 to 2 and
    // back, without reaching 0.
    Retain(object, dc);
    Unretain(previous);
    *slot = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object || object->useCount > 0) {
        return 0;
    }
    // Deleting a stock object reports success but keeps it.
    if (!object->stock) {
        delete object;
    }
    return 1;
}

BOOL GdiFlush() { return 1; }

void TrimFontCache(HFONT font) {
    // The stock font has no GdiFont and so no cache to trim.
    if (font && font->kind == GdiObjectKind::Font && font->font) font->font->Glyphs().Trim();
}
