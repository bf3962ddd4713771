/*
 * Resizes in two passes over integer weights. TapsFor works out which source pixels each column,
 * and then each row, of the window mixes and in what proportion; ScaleRgba applies the column
 * weights to every source row, keeping the results in a 16-bit buffer, and then sums those rows by
 * the row weights. Both passes shift by fixed amounts instead of dividing, so they rely on the
 * weights of a target pixel adding up to exactly 1 << kWeightBits.
 */
#include "bitmap/rgba_scaler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kChannels = 4;
constexpr int kWeightBits = 14;  // the weights of a pixel add up to 1 << 14
// With 7 bits a full 255 becomes 32640 between the passes, which fits uint16_t, and a weighted sum
// of such values reaches at most 32640 * 16384, about 535 million, which fits int32_t. Check both
// limits before changing either bit count.
constexpr int kAcrossBits = 7;   // fraction bits kept between the passes
// The down pass sums carry 7 + 14 = 21 fraction bits, all of which this removes.
constexpr int kDownShift = 2 * kWeightBits - kAcrossBits;

// The source pixels that make each target pixel along one axis: target
// pixel i mixes `count[i]` pixels from `first[i]` on, with the weights at
// weights[i * span], which add up to 1 << kWeightBits.
struct Taps {
    int span = 0;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int32_t> weights;
};

// The taps of target pixels [first, first + count) of `target`.
Taps TapsFor(int source, int64_t target, int64_t firstTarget, int targets) {
    const double scale = static_cast<double>(source) / static_cast<double>(target);
    const double radius = std::max(1.0, scale);
    Taps taps;
    // Room for every whole number within radius of a centre: enlarging has radius 1 and span 3,
    // halving has radius 2 and span 5.
    taps.span = static_cast<int>(std::ceil(2 * radius)) + 1;
    taps.first.resize(static_cast<size_t>(targets));
    taps.count.resize(static_cast<size_t>(targets));
    taps.weights.assign(static_cast<size_t>(targets) * taps.span, 0);
    std::vector<double> raw(static_cast<size_t>(taps.span));
    for (int i = 0; i < targets; ++i) {
        // Pixel centres lie at half positions, hence the two halves. When halving, target pixel 0
        // gets centre 0.5 * 2 - 0.5 = 0.5, midway between source pixels 0 and 1.
        const double centre = (static_cast<double>(firstTarget + i) + 0.5) * scale - 0.5;
        // At the picture's edges the clamps cut off part of the tent; dividing by total further
        // down makes up for it, so edge pixels do not fade. The last bound keeps count within the
        // span slots of raw and weights.
        const int low = std::max(0, static_cast<int>(std::ceil(centre - radius)));
        const int high = std::min(
            {source - 1, static_cast<int>(std::floor(centre + radius)), low + taps.span - 1});
        double total = 0;
        int count = 0;
        for (int in = low; in <= high; ++in, ++count) {
            raw[static_cast<size_t>(count)] = std::max(0.0, 1.0 - std::fabs(in - centre) / radius);
            total += raw[static_cast<size_t>(count)];
        }
        int32_t* weights = taps.weights.data() + static_cast<size_t>(i) * taps.span;
        if (count == 0 || total <= 0) {
            // A centre beyond the last source pixel: take the nearest one.
            taps.first[static_cast<size_t>(i)] =
                std::clamp(static_cast<int>(std::lround(centre)), 0, source - 1);
            taps.count[static_cast<size_t>(i)] = 1;
            weights[0] = 1 << kWeightBits;
            continue;
        }
        taps.first[static_cast<size_t>(i)] = low;
        taps.count[static_cast<size_t>(i)] = count;
        // Halving a wide picture, target pixel 0 has raw weights 0.75, 0.75 and 0.25, which round
        // to 7022, 7022 and 2341. That is 16385, one too many, so the first becomes 7021.
        int32_t sum = 0, largest = 0;
        for (int t = 0; t < count; ++t) {
            weights[t] = static_cast<int32_t>(
                std::lround(raw[static_cast<size_t>(t)] / total * (1 << kWeightBits)));
            sum += weights[t];
            if (weights[t] > weights[largest]) largest = t;
        }
        // Rounding leaves the total a little off: the largest weight takes it up.
        weights[largest] += (1 << kWeightBits) - sum;
    }
    return taps;
}

}  // namespace

std::vector<uint8_t> ScaleRgba(const std::vector<uint8_t>& source, int sourceWidth,
                               int sourceHeight, const ScaledWindow& window) {
    const int targetWidth = window.width;
    const int targetHeight = window.height;
    const Taps columns = TapsFor(sourceWidth, window.fullWidth, window.left, targetWidth);
    const Taps rows = TapsFor(sourceHeight, window.fullHeight, window.top, targetHeight);
    // Across first, keeping kAcrossBits of fraction, then down.
    const size_t rowValues = static_cast<size_t>(targetWidth) * kChannels;
    std::vector<uint16_t> across(rowValues * sourceHeight);
    for (int y = 0; y < sourceHeight; ++y) {
        const uint8_t* in = source.data() + static_cast<size_t>(y) * sourceWidth * kChannels;
        uint16_t* out = across.data() + static_cast<size_t>(y) * rowValues;
        for (int x = 0; x < targetWidth; ++x, out += kChannels) {
            const int32_t* weights = columns.weights.data() + static_cast<size_t>(x) * columns.span;
            const uint8_t* pixel =
                in + static_cast<size_t>(columns.first[static_cast<size_t>(x)]) * kChannels;
            int32_t sum[kChannels] = {0, 0, 0, 0};
            for (int t = 0; t < columns.count[static_cast<size_t>(x)]; ++t, pixel += kChannels) {
                for (int c = 0; c < kChannels; ++c) sum[c] += weights[t] * pixel[c];
            }
            // Goes from 14 fraction bits to 7; adding half of the last kept step first rounds to
            // nearest instead of down.
            constexpr int shift = kWeightBits - kAcrossBits;
            for (int c = 0; c < kChannels; ++c)
                out[c] = static_cast<uint16_t>((sum[c] + (1 << (shift - 1))) >> shift);
        }
    }
    std::vector<uint8_t> target(rowValues * targetHeight);
    std::vector<int32_t> sums(rowValues);
    for (int y = 0; y < targetHeight; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int32_t* weights = rows.weights.data() + static_cast<size_t>(y) * rows.span;
        const uint16_t* in =
            across.data() + static_cast<size_t>(rows.first[static_cast<size_t>(y)]) * rowValues;
        for (int t = 0; t < rows.count[static_cast<size_t>(y)]; ++t, in += rowValues) {
            const int32_t weight = weights[t];
            // sums and across are separate buffers; saying so lets the compiler vectorise the
            // loop, which takes a whole row at a time in memory order.
            int32_t* __restrict sum = sums.data();
            const uint16_t* __restrict value = in;
            for (size_t i = 0; i < rowValues; ++i) sum[i] += weight * value[i];
        }
        uint8_t* out = target.data() + static_cast<size_t>(y) * rowValues;
        for (size_t i = 0; i < rowValues; i += kChannels) {
            uint8_t values[kChannels];
            for (int c = 0; c < kChannels; ++c) {
                const int32_t value = (sums[i + c] + (1 << (kDownShift - 1))) >> kDownShift;
                values[c] = static_cast<uint8_t>(std::min(value, 255));
            }
            // Premultiplied colours may not exceed alpha, so this cap holds even where a source
            // pixel breaks that rule.
            for (int c = 0; c < 3; ++c) out[i + c] = std::min(values[c], values[3]);
            out[i + 3] = values[3];
        }
    }
    return target;
}
