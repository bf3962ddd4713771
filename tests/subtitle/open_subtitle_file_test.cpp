/*
 * Checks that a subtitle file opens whatever its path looks like, and that UTF-16 lines are read
 * correctly from a byte stream. The path test writes real files under a temporary directory and
 * reads their content back, so opening the wrong file would show. The reader test calls fgetws16
 * repeatedly on one stream, each call going on where the last one stopped, so the order of its
 * checks matters.
 */
#include "subtitle/open_subtitle_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/wide_stdio.h"
#include "support/test_paths.h"

namespace {

// Gives an empty string at end of file or on a read error, which can't equal the expected content.
std::string ReadFirstLine(FILE* file) {
    char line[64] = {};
    if (!std::fgets(line, sizeof line, file)) return {};
    return line;
}

TEST(OpenSubtitleFileTest, OpensUtf8AnsiAndOverlongPaths) {
    const std::string dir = testpaths::MakeTempDir();
    std::string deep = dir;
    // mkdir creates one level at a time, so the directories are made on the way down. Each pass
    // adds 61 characters, a slash and 60 letters, until the path has at least 300.
    while (deep.size() < 300) {
        deep += "/" + std::string(60, 'd');
        mkdir(deep.c_str(), 0755);
    }
    const std::string paths[] = {
        dir + "/plain.srt",                         // ASCII: read as UTF-8
        dir + "/caf\xc3\xa9 \xf0\x9f\x8e\xac.srt",  // UTF-8 with a character beyond the BMP
        dir + "/caf\xe9.srt",                       // one ANSI byte: not UTF-8, opened by its bytes
        deep + "/long.srt",                         // more than 260 units: opened by its bytes
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::ofstream(path, std::ios::binary) << "content\n";
        FILE* file = OpenSubtitleFile(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadFirstLine(file), "content\n");
        std::fclose(file);
    }
    EXPECT_EQ(OpenSubtitleFile((dir + "/missing.srt").c_str(), "rb"), nullptr);
    EXPECT_EQ(OpenSubtitleFile((dir + "/caf\xe9-missing.srt").c_str(), "rb"), nullptr);
    EXPECT_EQ(OpenSubtitleFile(nullptr, "rb"), nullptr);
}

TEST(WideStdioTest, ReadsLittleEndianUnitsInPieces) {
    const std::string path = testpaths::MakeTempDir() + "/units";
    // "ab\n" then 130 x "x", then an odd trailing byte.
    std::string bytes = std::string("a\0b\0\n\0", 6);
    // The explicit length 2 keeps the zero byte, which would otherwise end the literal.
    for (int i = 0; i < 130; ++i) bytes += std::string("x\0", 2);
    bytes += "y";
    std::ofstream(path, std::ios::binary) << bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Room for 128 units and the terminator. The 130 letters therefore arrive as 128 and then 2,
    // and the single byte at the end is dropped because it is half a unit.
    char16_t buffer[129];
    ASSERT_NE(fgetws16(buffer, 129, file), nullptr);
    EXPECT_EQ(std::u16string(buffer), u"ab\n");
    ASSERT_NE(fgetws16(buffer, 129, file), nullptr);
    EXPECT_EQ(std::u16string(buffer), std::u16string(128, u'x'));
    ASSERT_NE(fgetws16(buffer, 129, file), nullptr);
    EXPECT_EQ(std::u16string(buffer), u"xx");
    // The short read has already reached the end, so the next call has nothing to give and returns
    // null.
    EXPECT_TRUE(std::feof(file));
    EXPECT_EQ(fgetws16(buffer, 129, file), nullptr);
    std::fclose(file);
}

}  // namespace
