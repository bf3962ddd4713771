#pragma once
// Guesses the encoding of 8-bit subtitle text that is not UTF-8.

#include <string>

// The name iconv knows the detected encoding by ("WINDOWS-1251", "KOI8-R",
// "SHIFT_JIS", ...), or empty when the detector has no answer or names an
// encoding iconv cannot convert. Looks at a bounded sample of `bytes`, so
// that the time taken does not grow with the file.
std::string DetectCharset(const std::string& bytes);
