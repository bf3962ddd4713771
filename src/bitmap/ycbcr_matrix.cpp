#include "bitmap/ycbcr_matrix.h"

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
        case YcbcrMatrix::kBt601:
            break;
    }
    return {0.299, 0.114};
}

// Luma and the two colour differences, each colour difference scaled to
// [-0.5, 0.5]. Studio range scales Y'CbCr the same way for every matrix,
// so going through these leaves it out.
struct Ypbpr {
    double y, pb, pr;
};

Ypbpr Forward(Weights w, double r, double g, double b) {
    const double y = w.red * r + (1 - w.red - w.blue) * g + w.blue * b;
    return {y, (b - y) / (2 * (1 - w.blue)), (r - y) / (2 * (1 - w.red))};
}

uint32_t Channel(double value) {
    return static_cast<uint32_t>(std::clamp(std::lround(value * 255), 0L, 255L));
}

}  // namespace

uint32_t ColourForFrame(uint32_t argb, YcbcrMatrix frame, YcbcrMatrix working) {
    if (frame == working) return argb;
    const Ypbpr coded = Forward(WeightsOf(frame), ((argb >> 16) & 0xFF) / 255.0,
                                ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
    const Weights w = WeightsOf(working);
    const double red = coded.y + 2 * (1 - w.red) * coded.pr;
    const double blue = coded.y + 2 * (1 - w.blue) * coded.pb;
    const double green = (coded.y - w.red * red - w.blue * blue) / (1 - w.red - w.blue);
    return (argb & 0xFF000000u) | Channel(red) << 16 | Channel(green) << 8 | Channel(blue);
}
