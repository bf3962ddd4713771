/*
 * Maps a script colour so that encoding it as limited-range BT.601 yields the samples the script's
 * own matrix would have given. The matrix is looked up first, and a colour that needs no mapping
 * returns at once. Otherwise the colour goes to Y'CbCr, to 8-bit sample scale and back to R'G'B',
 * staying in floating point until the final rounding.
 */
#include "styled/ycbcr_matrix.h"

#include <algorithm>
#include <cmath>

namespace {

// The luma weights of red and blue; green has the rest, so the three add up to 1.
struct Coefficients {
    double kr;
    double kb;
};

constexpr Coefficients kBt601{0.299, 0.114};
constexpr Coefficients kBt709{0.2126, 0.0722};
constexpr Coefficients kSmpte240m{0.212, 0.087};
constexpr Coefficients kFcc{0.30, 0.11};

struct Matrix {
    Coefficients coefficients;
    bool fullRange;
};

// False for the matrices that leave the colour as it is: BT.601 limited
// range, which the working copy uses, and the headers that name none.
bool MatrixOf(ASS_YCbCrMatrix matrix, Matrix* out) {
    switch (matrix) {
        case YCBCR_BT601_PC:
            *out = {kBt601, true};
            return true;
        case YCBCR_BT709_TV:
            *out = {kBt709, false};
            return true;
        case YCBCR_BT709_PC:
            *out = {kBt709, true};
            return true;
        case YCBCR_SMPTE240M_TV:
            *out = {kSmpte240m, false};
            return true;
        case YCBCR_SMPTE240M_PC:
            *out = {kSmpte240m, true};
            return true;
        case YCBCR_FCC_TV:
            *out = {kFcc, false};
            return true;
        case YCBCR_FCC_PC:
            *out = {kFcc, true};
            return true;
        default:
            return false;
    }
}

// Strong colours can land outside 0 to 1 after the mapping; without the clamp the cast would wrap
// them to a wrong byte.
uint8_t ToByte(double value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

RgbColour ColourForMatrix(RgbColour colour, ASS_YCbCrMatrix matrix) {
    Matrix from;
    if (!MatrixOf(matrix, &from)) return colour;
    const double r = colour.red / 255.0, g = colour.green / 255.0, b = colour.blue / 255.0;
    const Coefficients c = from.coefficients;
    // Luma runs from 0 to 1, and the divisors below scale both colour differences to -0.5 to 0.5.
    const double y = c.kr * r + (1 - c.kr - c.kb) * g + c.kb * b;
    const double cb = (b - y) / (2 * (1 - c.kb));
    const double cr = (r - y) / (2 * (1 - c.kr));
    // The samples as 8-bit values, then read as limited-range BT.601.
    const double lumaSample = from.fullRange ? 255 * y : 16 + 219 * y;
    const double cbSample = 128 + (from.fullRange ? 255 : 224) * cb;
    const double crSample = 128 + (from.fullRange ? 255 : 224) * cr;
    // A full-range source shifts even greys: 128 stays sample 128, read back as 112 / 219 = 0.511,
    // or 130.
    const double y601 = (lumaSample - 16) / 219;
    const double cb601 = (cbSample - 128) / 224;
    const double cr601 = (crSample - 128) / 224;
    const Coefficients w = kBt601;
    const double r601 = y601 + 2 * (1 - w.kr) * cr601;
    const double b601 = y601 + 2 * (1 - w.kb) * cb601;
    // Green comes from solving the luma sum, so red and blue must be known first. Pure red under
    // limited-range BT.709 gives about 0.914, -0.105 and 0.010, stored as (233, 0, 2).
    const double g601 = (y601 - w.kr * r601 - w.kb * b601) / (1 - w.kr - w.kb);
    return RgbColour{ToByte(r601), ToByte(g601), ToByte(b601)};
}
