#pragma once
// Format codes: one per file syntax and encoding. The UTF-16 code of a
// syntax is its 8-bit code plus 3; code 3 is unused.

#include <cstdint>

constexpr int32_t FORMAT_NONE = 0;
constexpr int32_t FORMAT_SRT = 1;
constexpr int32_t FORMAT_ASS = 2;
constexpr int32_t FORMAT_SRT_U = 4;
constexpr int32_t FORMAT_ASS_U = 5;
