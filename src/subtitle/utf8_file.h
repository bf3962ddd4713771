#pragma once
// Whether a subtitle file's 8-bit text is UTF-8: such a file is read as
// UTF-8 whatever the locale or the character set its styles name.

// True when the whole file at `path` is well-formed UTF-8 (plain ASCII
// included); false when it is not or cannot be read.
bool IsUtf8File(const char* path);
