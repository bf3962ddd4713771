/*
 * Translates the numbers of -matrix and -range into colour codings; without a known matrix the
 * range is ignored, and a range other than 1 counts as limited.
 */
#include "hook/frame_coding.h"

std::optional<YcbcrMatrix> MatrixOption(int matrix) {
    switch (matrix) {
        case 601:
            return YcbcrMatrix::kBt601;
        case 709:
            return YcbcrMatrix::kBt709;
        case 2020:
            return YcbcrMatrix::kBt2020;
        default:
            return std::nullopt;
    }
}

std::optional<ColourCoding> FrameCodingOf(int matrix, int range) {
    const std::optional<YcbcrMatrix> named = MatrixOption(matrix);
    if (!named) return std::nullopt;
    return ColourCoding{*named, range == 1};
}
