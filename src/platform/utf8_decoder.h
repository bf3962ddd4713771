#pragma once
// Strict UTF-8 to UTF-16 decoding as Windows does it for CP_UTF8.

#include <cstddef>
#include <string>

// Decodes `length` bytes of UTF-8. Overlong forms, surrogates and values
// above U+10FFFF are ill-formed: with `strict` the call fails, otherwise
// each maximal ill-formed subpart becomes one U+FFFD.
bool DecodeUtf8(const char* src, size_t length, bool strict, std::u16string& out);

// Whether `length` bytes are well-formed UTF-8.
bool IsValidUtf8(const char* src, size_t length);

// How many bytes at the end of `src` begin a sequence that the end cuts
// off (0 to 3), so that text read in pieces can be checked piece by piece.
size_t IncompleteUtf8Tail(const char* src, size_t length);
