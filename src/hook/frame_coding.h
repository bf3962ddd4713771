#pragma once
// The options -matrix and -range, which the host fills in: how the frames
// it hands over code their colours.

#include <optional>

#include "platform/ycbcr_coding.h"

// -matrix: 601, 709 or 2020; none for anything else (0, the default: the
// host does not say).
std::optional<YcbcrMatrix> MatrixOption(int matrix);

// The frames' coding from -matrix and -range (1: full range, 0 limited);
// none when -matrix names none.
std::optional<ColourCoding> FrameCodingOf(int matrix, int range);
