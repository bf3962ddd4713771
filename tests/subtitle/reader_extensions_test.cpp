#include "subtitle/reader_extensions.h"

#include <gtest/gtest.h>

#include "subtitle/subtitle_format.h"

namespace {

TEST(ReaderExtensionsTest, PathsNameTheSyntaxOfTheirLastExtension) {
    struct Case {
        const char* path;
        int32_t exact;    // compared byte for byte
        int32_t anyCase;  // in any letter case
    } const cases[] = {
        {"movie.srt", FORMAT_SRT, FORMAT_SRT},
        {"movie.ass", FORMAT_ASS, FORMAT_ASS},
        {"movie.ssa", FORMAT_ASS, FORMAT_ASS},
        {"movie.SRT", FORMAT_NONE, FORMAT_SRT},
        {"movie.Ass", FORMAT_NONE, FORMAT_ASS},
        {"movie.srt.mkv", FORMAT_NONE, FORMAT_NONE},
        {"subs.srt/movie", FORMAT_NONE, FORMAT_NONE},  // the point is in a directory name
        {"movie.", FORMAT_NONE, FORMAT_NONE},
        {"srt", FORMAT_NONE, FORMAT_NONE},
        {".srt", FORMAT_SRT, FORMAT_SRT},
        {"movie.srtx", FORMAT_NONE, FORMAT_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyntaxOfPath(c.path, false), c.exact) << c.path;
        EXPECT_EQ(SyntaxOfPath(c.path, true), c.anyCase) << c.path;
    }
    EXPECT_EQ(SyntaxOfPath(nullptr, true), FORMAT_NONE);
}

}  // namespace
