#pragma once
// Which subtitle files are read through libavformat.

// Whether a file goes through the media reader rather than straight to the
// subtitle manager: any name without a reader's extension.
bool IsMediaSubtitleFile(const char* path);
