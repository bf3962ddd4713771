/*
 * Finds the syntax of a subtitle file from its extension by searching one small table; the path
 * lookup cuts out the extension and passes it to the extension lookup.
 */
#include "subtitle/reader_extensions.h"

#include <strings.h>

#include <cstring>

#include "subtitle/subtitle_format.h"

namespace {

struct ReaderExtension {
    const char* extension;
    int32_t syntax;
};

constexpr ReaderExtension kReaderExtensions[] = {
    {"srt", FORMAT_SRT},
    {"ass", FORMAT_ASS},
    {"ssa", FORMAT_ASS},
};

}  // namespace

int32_t SyntaxOfExtension(const char* extension, bool anyCase) {
    for (const ReaderExtension& reader : kReaderExtensions) {
        const bool same = anyCase ? !strcasecmp(extension, reader.extension)
                                  : !std::strcmp(extension, reader.extension);
        if (same) return reader.syntax;
    }
    return FORMAT_NONE;
}

int32_t SyntaxOfPath(const char* path, bool anyCase) {
    const char* point = path ? std::strrchr(path, '.') : nullptr;
    // "clip.en.srt" yields "srt"; "a.b/film" yields "b/film", which matches no entry.
    return point ? SyntaxOfExtension(point + 1, anyCase) : FORMAT_NONE;
}
