#include "platform/glyph_painter.h"

#include FT_OUTLINE_H

#include <algorithm>

#include "platform/font_face.h"

namespace {

// The slant of synthetic italic: x += 0.2126 y, as FreeType's oblique.
constexpr FT_Fixed kObliqueShear = 0x0366A;

struct Colour {
    int blue;
    int green;
    int red;
};

Colour FromColourRef(COLORREF colour) {
    return Colour{static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>(colour & 0xFF)};
}

int64_t FloorDiv64(int64_t value) { return value >= 0 ? value / 64 : -((-value + 63) / 64); }

// Applies synthetic bold and italic and moves the outline by the sub-pixel
// part of its position.
void AdjustOutline(const FontFace& face, FT_Outline& outline, FT_Pos dx, FT_Pos dy) {
    if (face.BoldStrength() > 0) {
        FT_Outline_EmboldenXY(&outline, face.BoldStrength(), face.BoldStrength());
    }
    if (face.SynthesiseItalic()) {
        FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
        FT_Outline_Transform(&outline, &shear);
    }
    FT_Outline_Translate(&outline, dx, dy);
}

void BlendPixel(uint8_t* pixel, Colour colour, int coverage) {
    pixel[0] = static_cast<uint8_t>(pixel[0] + (colour.blue - pixel[0]) * coverage / 255);
    pixel[1] = static_cast<uint8_t>(pixel[1] + (colour.green - pixel[1]) * coverage / 255);
    pixel[2] = static_cast<uint8_t>(pixel[2] + (colour.red - pixel[2]) * coverage / 255);
}

// Blends a grey coverage image whose top-left pixel goes to (left, top).
void BlendCoverage(const FT_Bitmap& coverage, int64_t left, int64_t top, Colour colour,
                   const DibSection& target) {
    if (coverage.pixel_mode != FT_PIXEL_MODE_GRAY || !coverage.buffer) {
        return;
    }
    const int64_t rows = coverage.rows;
    const int64_t columns = coverage.width;
    const int64_t firstRow = std::max<int64_t>(0, -top);
    const int64_t lastRow = std::min<int64_t>(rows, target.height - top);
    const int64_t firstColumn = std::max<int64_t>(0, -left);
    const int64_t lastColumn = std::min<int64_t>(columns, target.width - left);
    for (int64_t row = firstRow; row < lastRow; ++row) {
        const int64_t stored = coverage.pitch >= 0 ? row : rows - 1 - row;
        const uint8_t* source = coverage.buffer + stored * std::abs(coverage.pitch);
        uint8_t* destination = target.Row(static_cast<int32_t>(top + row));
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            if (source[column] != 0) {
                BlendPixel(destination + 3 * (left + column), colour, source[column]);
            }
        }
    }
}

void PaintGlyph(const PlacedGlyph& glyph, FT_Pos penX, int64_t baseline, Colour colour,
                const DibSection& target) {
    FT_Face face = glyph.face->Face();
    if (FT_Load_Glyph(face, glyph.glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) {
        return;
    }
    FT_GlyphSlot slot = face->glyph;
    const int64_t pixelX = FloorDiv64(penX);
    const int64_t pixelY = FloorDiv64(glyph.y);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        AdjustOutline(*glyph.face, slot->outline, penX - pixelX * 64, glyph.y - pixelY * 64);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return;
    }
    BlendCoverage(slot->bitmap, pixelX + slot->bitmap_left, baseline - pixelY - slot->bitmap_top,
                  colour, target);
}

}  // namespace

void PaintText(const ShapedText& text, int64_t x, int64_t baseline, COLORREF colour,
               const DibSection& target) {
    const Colour rgb = FromColourRef(colour);
    for (const PlacedGlyph& glyph : text.glyphs) {
        PaintGlyph(glyph, static_cast<FT_Pos>(x * 64 + glyph.x), baseline, rgb, target);
    }
}
