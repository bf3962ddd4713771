#pragma once
// Times typed on the command line: seconds ("12.5"), clock time ("1:02.5",
// "01:02:03.250", "0:00:03,250" as SubRip writes it), or a number with a
// unit ("1500ms", "1.5s").

#include <cstdint>
#include <string>

// Microseconds; UsageError naming `text` when it is not a time.
int64_t ParseTimeText(const std::string& text);
// "H:MM:SS.mmm" for messages.
std::string FormatTimeUs(int64_t us);
