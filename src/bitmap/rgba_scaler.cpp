#include "bitmap/rgba_scaler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kChannels = 4;

// The source pixels that make one target pixel along one axis, and their
// weights, which add up to 1.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// The taps of target pixels [first, first + count) of `target`.
std::vector<Taps> TapsFor(int source, int64_t target, int64_t first, int count) {
    const double scale = static_cast<double>(source) / static_cast<double>(target);
    const double radius = std::max(1.0, scale);
    std::vector<Taps> all(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double out = static_cast<double>(first + i);
        const double centre = (out + 0.5) * scale - 0.5;
        const int low = std::max(0, static_cast<int>(std::ceil(centre - radius)));
        const int high = std::min(source - 1, static_cast<int>(std::floor(centre + radius)));
        Taps& taps = all[static_cast<size_t>(i)];
        taps.first = low;
        double total = 0;
        for (int in = low; in <= high; ++in) {
            const double weight = std::max(0.0, 1.0 - std::fabs(in - centre) / radius);
            taps.weights.push_back(static_cast<float>(weight));
            total += weight;
        }
        if (total <= 0) {
            // A centre beyond the last source pixel: take the nearest one.
            taps.first = std::clamp(static_cast<int>(std::lround(centre)), 0, source - 1);
            taps.weights.assign(1, 1.0f);
            continue;
        }
        for (float& weight : taps.weights) weight = static_cast<float>(weight / total);
    }
    return all;
}

uint8_t ToByte(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

std::vector<uint8_t> ScaleRgba(const std::vector<uint8_t>& source, int sourceWidth,
                               int sourceHeight, const ScaledWindow& window) {
    const int targetWidth = window.width;
    const int targetHeight = window.height;
    const std::vector<Taps> columns =
        TapsFor(sourceWidth, window.fullWidth, window.left, targetWidth);
    const std::vector<Taps> rows =
        TapsFor(sourceHeight, window.fullHeight, window.top, targetHeight);
    // Across first, into floats, then down.
    std::vector<float> across(static_cast<size_t>(targetWidth) * sourceHeight * kChannels, 0.0f);
    for (int y = 0; y < sourceHeight; ++y) {
        const uint8_t* in = source.data() + static_cast<size_t>(y) * sourceWidth * kChannels;
        float* out = across.data() + static_cast<size_t>(y) * targetWidth * kChannels;
        for (int x = 0; x < targetWidth; ++x) {
            const Taps& taps = columns[static_cast<size_t>(x)];
            for (size_t t = 0; t < taps.weights.size(); ++t) {
                const uint8_t* pixel = in + (taps.first + t) * kChannels;
                for (int c = 0; c < kChannels; ++c) out[c] += taps.weights[t] * pixel[c];
            }
            out += kChannels;
        }
    }
    std::vector<uint8_t> target(static_cast<size_t>(targetWidth) * targetHeight * kChannels);
    const size_t rowFloats = static_cast<size_t>(targetWidth) * kChannels;
    for (int y = 0; y < targetHeight; ++y) {
        const Taps& taps = rows[static_cast<size_t>(y)];
        uint8_t* out = target.data() + static_cast<size_t>(y) * rowFloats;
        for (size_t i = 0; i < rowFloats; i += kChannels) {
            float sum[kChannels] = {0, 0, 0, 0};
            for (size_t t = 0; t < taps.weights.size(); ++t) {
                const float* pixel = across.data() + (taps.first + t) * rowFloats + i;
                for (int c = 0; c < kChannels; ++c) sum[c] += taps.weights[t] * pixel[c];
            }
            const uint8_t alpha = ToByte(sum[3]);
            for (int c = 0; c < 3; ++c) out[i + c] = std::min(ToByte(sum[c]), alpha);
            out[i + 3] = alpha;
        }
    }
    return target;
}
