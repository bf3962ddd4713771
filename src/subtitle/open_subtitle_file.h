#pragma once
// Opens a subtitle file by a path given as 8-bit text: read as UTF-8 when it
// is valid UTF-8 (and short enough), as bytes in the ANSI code page
// otherwise. Null when the file cannot be opened; prints nothing.

#include <cstdio>

FILE* OpenSubtitleFile(const char* path, const char* mode);
