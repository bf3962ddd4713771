#pragma once
// Code pages whose conversion Windows defines differently from iconv, or
// which iconv does not know.

#include <cstddef>
#include <string>

// Windows-1252 as Windows converts it: the five bytes the code page leaves
// undefined (81, 8D, 8F, 90, 9D) become the C1 controls of the same value,
// so every byte sequence converts.
void DecodeWindows1252(const char* src, size_t length, std::u16string& out);

// The symbol code page (42): bytes from 20 on map into the private-use
// block at U+F000, control bytes stay as they are.
void DecodeSymbol(const char* src, size_t length, std::u16string& out);
