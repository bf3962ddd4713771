#pragma once
// A text track's subtitle file handed to the plug-in's own readers.

#include "track/subtitle_source.h"

class xcSubtitleManager;

// Loads `document` into `manager` with the reader of its syntax, exactly as
// the same file on disk would load. False when it does not load.
bool LoadSubtitleDocument(xcSubtitleManager& manager, const SubtitleDocument& document);
