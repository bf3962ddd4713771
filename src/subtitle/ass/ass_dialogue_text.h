#pragma once
// Cleaning of dialogue text for drawing: brace blocks (override codes) and
// angle-bracket tags are removed and every \N becomes a line feed.

#include <cstdint>

#include "subtitle/xc_string.h"
#include "subtitle/xc_wstring.h"

// 8-bit text in the code page of the Windows character set `charset` (or of
// a \fe code inside a block): double-byte characters are stepped over, so
// their second byte is never taken for a bracket. `utf8` text (a file that
// is valid UTF-8, drawn as UTF-8) has no double-byte characters to step over.
xcString CleanDialogueText(const xcString& text, int32_t charset, bool utf8);

// UTF-16 text: brackets are found by plain comparison of code units.
xcWString CleanDialogueText(const xcWString& text);

// The position of the first `ch` at or after `from`, or -1. The text is
// scanned from its start so that double-byte characters and \fe codes before
// `from` count.
int32_t FindTagChar(const xcString& text, char ch, int32_t from, int32_t charset);
