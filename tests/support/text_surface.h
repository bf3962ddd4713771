#pragma once
// A memory device context with a black 24-bit bitmap and a font selected,
// white text in transparent mode: what tests, benchmarks and fuzz targets
// of the drawing layer draw into.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gdi.h"

// The header of a 24-bit BI_RGB bitmap; a positive height is bottom-up.
inline BITMAPINFO Bitmap24Info(LONG width, LONG height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

inline LOGFONTA DescribeFont(const char* face, LONG height, LONG weight = FW_NORMAL,
                             BYTE italic = 0) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWeight = weight;
    logFont.lfItalic = italic;
    std::strncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    return logFont;
}

class TextSurface {
  public:
    TextSurface(int width, int height, const LOGFONTA& logFont) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, 0xFFFFFF);
        const BITMAPINFO info = Bitmap24Info(width, height);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint8_t*>(bits);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        font_ = CreateFontIndirectA(&logFont);
        oldFont_ = SelectObject(dc_, font_);
    }
    ~TextSurface() {
        SelectObject(dc_, oldFont_);
        SelectObject(dc_, oldBitmap_);
        DeleteObject(font_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    TextSurface(const TextSurface&) = delete;
    TextSurface& operator=(const TextSurface&) = delete;

    HDC dc() const { return dc_; }
    HFONT font() const { return font_; }
    int width() const { return width_; }
    int height() const { return height_; }
    size_t RowLength() const { return static_cast<size_t>((width_ * 24 + 31) / 32 * 4); }
    // The pixel at column x of row y counted from the top: blue, green, red.
    uint8_t* Pixel(int x, int y) const {
        return bits_ + static_cast<size_t>(height_ - 1 - y) * RowLength() + 3 * x;
    }
    void Fill(uint8_t value) const {
        std::memset(bits_, value, RowLength() * static_cast<size_t>(height_));
    }

  private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    uint8_t* bits_ = nullptr;
};
