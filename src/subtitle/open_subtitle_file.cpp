/*
 * Opens a file by the UTF-16 form of its path when the path is valid UTF-8 and fits the buffer; a
 * path that does not convert goes to OpenRegularFile as it is.
 */
#include "subtitle/open_subtitle_file.h"

#include "platform/codepage.h"
#include "platform/wide_stdio.h"

namespace {
// Includes the terminating null, so at most 259 units of path convert.
constexpr int kWidePathCapacity = 260;
constexpr int kWideModeCapacity = 60;
}  // namespace

FILE* OpenSubtitleFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    char16_t widePath[kWidePathCapacity];
    char16_t wideMode[kWideModeCapacity];
    const int pathUnits =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, widePath, kWidePathCapacity);
    if (pathUnits > 0 &&
        MultiByteToWideChar(CP_ACP, 0, mode, -1, wideMode, kWideModeCapacity) > 0) {
        // No second attempt: a failed open by the UTF-8 reading is final.
        return _wfopen(widePath, wideMode);
    }
    return OpenRegularFile(path, mode);
}
