/*
 * Moves a colour from one coding to another by working out the samples it would have under the
 * first and reading those same samples under the second. RecodeRgb drives the chain: source
 * matrix, source range, target range, target matrix inverted, and then clipping and rounding.
 */
#include "platform/ycbcr_coding.h"

#include <algorithm>
#include <cmath>

namespace {

struct Weights {
    double red, blue;  // Kr and Kb; Kg is what they leave of 1
};

Weights WeightsOf(YcbcrMatrix matrix) {
    switch (matrix) {
        case YcbcrMatrix::kBt709:
            return {0.2126, 0.0722};
        case YcbcrMatrix::kBt2020:
            return {0.2627, 0.0593};
        case YcbcrMatrix::kSmpte240m:
            return {0.212, 0.087};
        case YcbcrMatrix::kFcc:
            return {0.30, 0.11};
        case YcbcrMatrix::kBt601:
            break;
    }
    return {0.299, 0.114};
}

// Y'PbPr as the samples of `coding` code it, on the scale of 8-bit samples
// less their offsets; and back.
Ypbpr Scaled(const Ypbpr& c, bool fullRange) {
    const double luma = fullRange ? 255.0 : 219.0;
    const double chroma = fullRange ? 255.0 : 224.0;
    return {c.y * luma + (fullRange ? 0 : 16), c.pb * chroma, c.pr * chroma};
}

Ypbpr Unscaled(const Ypbpr& s, bool fullRange) {
    const double luma = fullRange ? 255.0 : 219.0;
    const double chroma = fullRange ? 255.0 : 224.0;
    // Full-range white read as studio range gives (255 - 16) / 219, about 1.09, so results past 1
    // are expected here.
    return {(s.y - (fullRange ? 0 : 16)) / luma, s.pb / chroma, s.pr / chroma};
}

uint8_t ToByte(double value) {
    // Clamping comes before the cast, which would otherwise wrap: 1.09 would become 278 and land
    // as 22.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

Ypbpr ToYpbpr(YcbcrMatrix matrix, double red, double green, double blue) {
    const Weights w = WeightsOf(matrix);
    const double y = w.red * red + (1 - w.red - w.blue) * green + w.blue * blue;
    // The divisors bring each difference to at most 0.5: pure blue under BT.601 has y 0.114, and
    // 0.886 / 1.772 is 0.5.
    return {y, (blue - y) / (2 * (1 - w.blue)), (red - y) / (2 * (1 - w.red))};
}

void RecodeRgb(const uint8_t rgb[3], const ColourCoding& from, const ColourCoding& to,
               uint8_t out[3]) {
    if (from.rgb || to.rgb || from == to) {
        std::copy(rgb, rgb + 3, out);
        return;
    }
    const Ypbpr coded =
        Unscaled(Scaled(ToYpbpr(from.matrix, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0),
                        from.fullRange),
                 to.fullRange);
    const Weights w = WeightsOf(to.matrix);
    const double red = coded.y + 2 * (1 - w.red) * coded.pr;
    const double blue = coded.y + 2 * (1 - w.blue) * coded.pb;
    // Solves the luma sum for green, so it needs red and blue still unclipped.
    const double green = (coded.y - w.red * red - w.blue * blue) / (1 - w.red - w.blue);
    out[0] = ToByte(red);
    out[1] = ToByte(green);
    out[2] = ToByte(blue);
}
