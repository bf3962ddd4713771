/*
 * Sends a non-empty path to the media reader unless a subtitle reader claims its extension.
 */
#include "track/media_subtitle_file.h"

#include "subtitle/xc_subtitle_manager.h"

bool IsMediaSubtitleFile(const char* path) {
    return path && *path && !xcSubtitleManager::HasReaderExtension(path);
}
