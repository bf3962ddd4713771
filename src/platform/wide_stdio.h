#pragma once
// The runtime's wide stdio calls the readers rely on, for UTF-16 code units:
// wchar_t is 32 bits here, so the system's own wide calls do not fit.

#include <cstdio>

// fopen, except that a mode that only reads opens regular files alone and
// never waits: a named pipe without a writer, a terminal or a device would
// block the caller or never end, so it is refused at once (errno EINVAL).
FILE* OpenRegularFile(const char* path, const char* mode);

// Opens the file named by a UTF-16 path with a UTF-16 mode: both are turned
// back into UTF-8 bytes and handed to OpenRegularFile. Null when the open
// fails.
FILE* _wfopen(const char16_t* path, const char16_t* mode);

// fgetws over UTF-16LE code units as stored, without translation of line
// ends: reads at most `count` - 1 units, stopping after a line feed, and
// zero-terminates them. Null when the end of the file or a read error came
// before any unit; a trailing odd byte counts as the end.
char16_t* fgetws16(char16_t* buffer, int count, FILE* file);
