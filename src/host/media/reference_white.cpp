/*
 * Two inverse transfer curves turn a brightness in cd/m² into a signal from 0 to 1, and the
 * transfer characteristic picks the curve.
 */
#include "host/media/reference_white.h"

#include <algorithm>
#include <cmath>

namespace {

double PqSignal(double nits) {
    constexpr double m1 = 2610.0 / 16384;
    constexpr double m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096;
    constexpr double c2 = 2413.0 / 4096 * 32;
    constexpr double c3 = 2392.0 / 4096 * 32;
    // PQ spans 0 to 10000 cd/m²; the clamp also keeps a negative base out of pow. 203 cd/m² gives
    // about 0.58.
    const double y = std::pow(std::clamp(nits / 10000, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

double HlgSignal(double nits) {
    constexpr double kDisplayPeak = 1000;
    constexpr double kSystemGamma = 1.2;  // of a 1000 cd/m² display
    constexpr double a = 0.17883277;
    constexpr double b = 1 - 4 * a;
    const double c = 0.5 - a * std::log(4 * a);
    const double scene = std::pow(std::clamp(nits / kDisplayPeak, 0.0, 1.0), 1 / kSystemGamma);
    // Dark scenes follow a square root, brighter ones a logarithm. 203 cd/m² gives a scene value
    // near 0.265, above 1/12, and so a signal of about 0.75.
    return scene <= 1.0 / 12 ? std::sqrt(3 * scene) : a * std::log(12 * scene - b) + c;
}

}  // namespace

bool IsHdrTransfer(AVColorTransferCharacteristic transfer) {
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

double SignalForNits(AVColorTransferCharacteristic transfer, double nits) {
    if (transfer == AVCOL_TRC_SMPTE2084) return PqSignal(nits);
    if (transfer == AVCOL_TRC_ARIB_STD_B67) return HlgSignal(nits);
    return 1;
}
