#pragma once
// A text track's events handed to the plug-in's own readers.

#include "track/subtitle_source.h"

class xcSubtitleManager;

// Loads the events of `document` into `manager` with the reader of its
// syntax, with their own times: as the same file on disk would load, but
// to the millisecond and without a file's line limit. False when it does
// not load.
bool LoadSubtitleDocument(xcSubtitleManager& manager, const SubtitleDocument& document);
