#pragma once
// How a frame's samples code its colours: the Y'CbCr matrix and range of a
// YUV or grey frame, or R'G'B' itself. Subtitle colours are R'G'B' as the
// viewer is to see them; styled scripts and bitmap palettes may name the
// coding their colours were meant for, and are recoded for the frame's.

#include <cstdint>

enum class YcbcrMatrix : uint8_t { kBt601, kBt709, kBt2020, kSmpte240m, kFcc };

struct ColourCoding {
    YcbcrMatrix matrix = YcbcrMatrix::kBt601;
    bool fullRange = false;  // 0..2^n-1 rather than studio range (16..235 at 8 bits)
    bool rgb = false;        // the samples are R'G'B'; matrix and range do not apply
    bool operator==(const ColourCoding& other) const {
        return rgb == other.rgb &&
               (rgb || (matrix == other.matrix && fullRange == other.fullRange));
    }
    bool operator!=(const ColourCoding& other) const { return !(*this == other); }
};

// The compositor's working copy: libswscale's default, studio-range BT.601.
constexpr ColourCoding kWorkingCoding{};

// Luma and the two colour differences of an R'G'B' colour (each 0 to 1):
// luma 0 to 1, each colour difference -0.5 to 0.5.
struct Ypbpr {
    double y, pb, pr;
};
Ypbpr ToYpbpr(YcbcrMatrix matrix, double red, double green, double blue);

// The 8-bit R'G'B' colour `rgb` (red, green, blue) as the R'G'B' whose
// samples coded with `to` equal its samples coded with `from`: a frame
// coded with `to` then holds what a `from` frame would hold. Rounded, and
// clipped to 0..255 where `to` cannot show it. Unchanged when the codings
// are one, or either is R'G'B'.
void RecodeRgb(const uint8_t rgb[3], const ColourCoding& from, const ColourCoding& to,
               uint8_t out[3]);
