#pragma once
// A subtitle file read whole into memory, once per load: the manager and the
// parser it chooses both look at these bytes instead of opening the file
// again.

#include <string>

// Reads the file at `path` (opened by OpenSubtitleFile) into `bytes`. False
// when it cannot be opened or read.
bool ReadSubtitleFile(const char* path, std::string& bytes);
