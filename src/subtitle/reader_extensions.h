#pragma once
// The extensions by which the subtitle manager picks a reader, and the
// syntax each names: the one table that the plug-in and its hosts ask.

#include <cstdint>

// FORMAT_SRT or FORMAT_ASS for a reader's extension (without the point),
// FORMAT_NONE for any other; compared byte for byte, or in any letter case
// when `anyCase`.
int32_t SyntaxOfExtension(const char* extension, bool anyCase);

// The same for a path, whose extension is everything after the last point
// of the whole path, directory names included (so a point in a directory
// name gives no reader's extension). FORMAT_NONE for a null path.
int32_t SyntaxOfPath(const char* path, bool anyCase);
