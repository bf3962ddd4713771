#pragma once
// The field readers of script lines: fields are cut from the front of a
// line at a delimiter, and numeric fields are decimal or, after "&H",
// hexadecimal.

#include <cstdint>

#include "subtitle/xc_string.h"
#include "subtitle/xc_wstring.h"

// Removes the next field from the front of `line` and returns it: leading
// spaces go, then the text before the first `delimiter` is the field and
// `line` keeps what follows it. Without the delimiter the whole line is the
// field and `line` stays as it is, so a further call returns it again.
xcString NextField(xcString& line, char delimiter);
xcWString NextField(xcWString& line, char16_t delimiter);

// The next field as a number: hexadecimal after a leading "&h" (any case),
// decimal otherwise; -1 when no digits could be read.
int32_t ReadIntField(xcString& line, char delimiter);
int32_t ReadIntField(xcWString& line, char16_t delimiter);

// Reads a number as scanf does with "%d" (`hex` false) or "%x" (`hex` true):
// white space skipped, an optional sign, for "%x" an optional 0x prefix,
// then digits. Digits beyond 32 bits wrap modulo 2^32, so eight hex digits
// with the top bit set read negative and no input overflows. False when no
// digit was read.
bool ScanInt(const char* text, bool hex, int32_t& value);
bool ScanInt(const char16_t* text, bool hex, int32_t& value);
