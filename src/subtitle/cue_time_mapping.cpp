/*
 * Converts between media and file times by an exact integer ratio, and builds that ratio from two
 * frame rates given as text. MediaTime rounds up and FileTime rounds down, and the two must stay
 * paired: FileTime(t) reaches f exactly when t reaches MediaTime(f). Products with the ratio are
 * formed in 128 bits, so the multiplication cannot overflow.
 */
#include "subtitle/cue_time_mapping.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>

namespace {

// Exclusive bound of a parsed rate. With at most six decimals, numerators stay below 10^12 and
// denominators within 10^6, so the cross products in MakeCueTimeMapping fit 64 bits.
constexpr int64_t kLargestRate = 1000000;

// Rounds the quotient towards negative infinity; `den` > 0.
int64_t FloorDivide(__int128 value, __int128 den) {
    __int128 quotient = value / den;
    // Division truncates towards zero, so an inexact negative quotient is one too high: -7 / 2
    // gives -3 and is lowered to -4.
    if (value % den != 0 && value < 0) --quotient;
    return static_cast<int64_t>(quotient);
}

int64_t CeilDivide(__int128 value, __int128 den) { return -FloorDivide(-value, den); }

bool ParseWhole(const char* text, int64_t* value) {
    // strtoll would accept leading white space or a sign; asking for a digit first rejects both.
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (*end || errno || parsed <= 0 || parsed >= kLargestRate) return false;
    *value = parsed;
    return true;
}

// A decimal rate such as 23.976: the NTSC rate it names, else its digits.
bool ParseDecimalRate(const char* text, int64_t* num, int64_t* den) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const double rate = std::strtod(text, &end);
    if (*end || errno || !(rate > 0) || rate >= kLargestRate) return false;
    // 23.976 * 1.001 rounds to 24, and 24000 / 1001 lies within 0.0015 of the input, so the result
    // is 24000/1001. For 25 the candidate 24.975 is too far off. The second test keeps a rate of 1
    // whole, which lies close to 1000 / 1001 as well.
    const double ntsc = std::round(rate * 1.001);
    if (std::fabs(rate - ntsc * 1000 / 1001) < 0.0015 && std::fabs(rate - ntsc) > 0.0015) {
        *num = static_cast<int64_t>(ntsc) * 1000;
        *den = 1001;
        return true;
    }
    const char* point = std::strchr(text, '.');
    const size_t decimals = point ? std::strlen(point + 1) : 0;
    if (decimals > 6) return false;
    int64_t scale = 1;
    for (size_t i = 0; i < decimals; ++i) scale *= 10;
    *num = std::llround(rate * scale);
    *den = scale;
    return *num > 0;
}

}  // namespace

int64_t CueTimeMapping::FileTime(int64_t mediaMs) const {
    return FloorDivide(static_cast<__int128>(mediaMs - shiftMs) * scaleDen, scaleNum);
}

int64_t CueTimeMapping::MediaTime(int64_t fileMs) const {
    return CeilDivide(static_cast<__int128>(fileMs) * scaleNum, scaleDen) + shiftMs;
}

std::pair<int64_t, int64_t> CueTimeMapping::MediaSpan(int64_t startMs, int64_t lastMs) const {
    // File time lastMs is shown until file time lastMs + 1 comes on.
    const int64_t last = lastMs == INT64_MAX ? INT64_MAX : MediaTime(lastMs + 1) - 1;
    // With a ratio of 1/2 and no shift, file time 1 alone gives {1, 0}, an empty span: file time 2
    // also starts at media time 1 and hides it.
    return {MediaTime(startMs), last};
}

bool ParseFrameRate(const char* text, int64_t* num, int64_t* den) {
    if (!text) return false;
    if (const char* slash = std::strchr(text, '/')) {
        const std::string numText(text, slash);
        return ParseWhole(numText.c_str(), num) && ParseWhole(slash + 1, den);
    }
    return ParseDecimalRate(text, num, den);
}

CueTimeMapping MakeCueTimeMapping(int64_t shiftMs, const char* fpsFrom, const char* fpsTo) {
    CueTimeMapping mapping;
    mapping.shiftMs = shiftMs;
    int64_t fromNum = 0, fromDen = 0, toNum = 0, toDen = 0;
    if (!ParseFrameRate(fpsFrom, &fromNum, &fromDen) || !ParseFrameRate(fpsTo, &toNum, &toDen))
        return mapping;
    // (fromNum / fromDen) / (toNum / toDen); each part below 10^12.
    int64_t num = fromNum * toDen;
    int64_t den = fromDen * toNum;
    // Both products are positive here, so the divisor is never zero. From 23.976 to 25 the ratio
    // 24000/25025 reduces to 960/1001, and file time 1000 first shows at media time 960.
    const int64_t common = std::gcd(num, den);
    mapping.scaleNum = num / common;
    mapping.scaleDen = den / common;
    return mapping;
}
