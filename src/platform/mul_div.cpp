/*
 * Multiplies in 64 bits, divides magnitudes and restores the sign last, so halves round away from
 * zero; -1 marks failure but can also be a genuine quotient.
 */
#include <cstdint>
#include <limits>

#include "platform/gdi.h"

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // |product| < 2^62 and |denominator| <= 2^31, so the sum cannot overflow.
    const uint64_t magnitude =
        product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    const uint64_t divisor = denominator < 0
                                 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(denominator))
                                 : static_cast<uint64_t>(denominator);
    // Adding half the divisor rounds to nearest: -7 * 1 / 2 gives (7 + 1) / 2 = 4, returned as -4.
    const uint64_t rounded = (magnitude + divisor / 2) / divisor;
    // Negative results may reach 2^31, one further than positive ones, so INT_MIN is still
    // returned.
    const uint64_t limit = negative ? uint64_t{1} << 31 : uint64_t{std::numeric_limits<int>::max()};
    if (rounded > limit) {
        return -1;
    }
    return negative ? static_cast<int>(-static_cast<int64_t>(rounded)) : static_cast<int>(rounded);
}
