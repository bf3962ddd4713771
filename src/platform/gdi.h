#pragma once
// A small drawing layer with the calls, types and constants of the Windows
// GDI that the renderer uses: fonts come from fontconfig and FreeType, text
// is shaped with HarfBuzz and drawn white, anti-aliased, into memory bitmaps.

#include <cstdint>

#include "platform/codepage.h"

using LONG = int32_t;
using WORD = uint16_t;
using COLORREF = DWORD;

struct GdiObject;         // fonts and bitmaps
struct GdiDeviceContext;  // screen and memory device contexts
using HGDIOBJ = GdiObject*;
using HFONT = GdiObject*;
using HBITMAP = GdiObject*;
using HDC = GdiDeviceContext*;
using HWND = void*;
using HANDLE = void*;

constexpr int LF_FACESIZE = 32;
constexpr int LOGPIXELSY = 90;
constexpr int MM_TEXT = 1;
constexpr int TRANSPARENT = 1;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD BI_RGB = 0;

constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_EXTERNALLEADING = 0x200;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// The screen's device context (hwnd must be null) and its release.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// LOGPIXELSY gives 96; other indexes give 0.
int GetDeviceCaps(HDC dc, int index);
// number * numerator / denominator with a 64-bit product, rounded to the
// nearest integer (halves away from zero); -1 when denominator is 0 or the
// result does not fit.
int MulDiv(int number, int numerator, int denominator);

// A font from a LOGFONTA: fontconfig picks the face by family, weight and
// italic; a negative lfHeight is the em height in pixels, a positive one the
// cell height (ascent + descent). Null when no face can be loaded.
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// Deletes a font or a bitmap. False for null or a selected object.
BOOL DeleteObject(HGDIOBJ object);

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Saves the context's state (mode, colour, selected objects); returns a
// positive level, or 0 on failure. RestoreDC(dc, -1) restores the last one.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedLevel);
// Only MM_TEXT is offered; other modes fail with 0.
int SetMapMode(HDC dc, int mode);
// Contexts start opaque (2); text is drawn without a background in either
// mode.
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);

// Only 24-bit BI_RGB bitmaps: rows of ((width * 24 + 31) / 32) * 4 bytes,
// bottom-up when biHeight is positive. `bits` receives the pixel pointer,
// which the bitmap owns. Null (and *bits null) when the size is invalid or
// too large. Pixels start black.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// Selects a font or a bitmap into a memory context; returns the object of
// that kind selected before (which may be a stock object), or null on error.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL GdiFlush();
// Not a Win32 call: lets the font's glyph cache shrink to its budget. Call
// it between redraws, when no glyph image of the font is in use; null is
// allowed.
void TrimFontCache(HFONT font);

// Measures (DT_CALCRECT: sets rect's bottom, and its right to the widest
// line) or draws text clipped to the selected bitmap. `length` -1 means up
// to the terminator. 8-bit text is in the ANSI code page. Returns the height
// of the text in pixels, 0 on failure. Lines end at CR, LF and CR LF; with
// DT_WORDBREAK they wrap at spaces (and between ideographs) to fit rect's
// width, and spaces where a line wraps or ends take no room. Glyphs the
// font lacks come from a fallback face; a word wider than rect overflows
// it, and is drawn, not cut at rect's sides.
int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format);
int DrawTextW(HDC dc, const char16_t* text, int length, RECT* rect, UINT format);
