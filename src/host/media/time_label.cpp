/*
 * Measures and paints labels from bitmap glyphs: drawing looks up each character's seven row bytes
 * and paints every set bit as a square of scale by scale pixels, with the same advance per
 * character that the width is computed from.
 */
#include "host/media/time_label.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kSpacing = 1;  // dots between characters

// Rows of 5 dots, the leftmost in bit 4.
constexpr uint8_t kDigits[10][kGlyphHeight] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
};
constexpr uint8_t kColon[kGlyphHeight] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
constexpr uint8_t kPoint[kGlyphHeight] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};

const uint8_t* GlyphOf(char c) {
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == ':') return kColon;
    if (c == '.') return kPoint;
    return nullptr;
}

// Clips pixel by pixel, so x and y may be negative or past the edge.
void FillDot(AVFrame* picture, int x, int y, int scale) {
    for (int row = y; row < y + scale; ++row) {
        if (row < 0 || row >= picture->height) continue;
        // Rows are linesize bytes apart, which padding can make more than width * 3.
        uint8_t* line = picture->data[0] + static_cast<ptrdiff_t>(row) * picture->linesize[0];
        for (int column = x; column < x + scale; ++column)
            if (column >= 0 && column < picture->width) std::memset(line + column * 3, 0xFF, 3);
    }
}
}  // namespace

int TimeLabelWidth(const std::string& text, int scale) {
    // The formula below would give -scale here.
    if (text.empty()) return 0;
    // No gap follows the last character: "1:23" at scale 2 is 4 * 6 * 2 - 2 = 46.
    return static_cast<int>(text.size()) * (kGlyphWidth + kSpacing) * scale - kSpacing * scale;
}

int TimeLabelHeight(int scale) { return kGlyphHeight * scale; }

void DrawTimeLabel(AVFrame* picture, const std::string& text, int x, int y, int scale) {
    for (char c : text) {
        // The mask runs from bit 4 down: row 0x13 paints dots 0, 3 and 4.
        if (const uint8_t* glyph = GlyphOf(c))
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int dot = 0; dot < kGlyphWidth; ++dot)
                    if (glyph[row] & (0x10 >> dot))
                        FillDot(picture, x + dot * scale, y + row * scale, scale);
        // Advances for characters without a glyph too, or the label would be narrower than
        // measured.
        x += (kGlyphWidth + kSpacing) * scale;
    }
}
