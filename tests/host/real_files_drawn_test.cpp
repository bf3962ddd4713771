// The real subtitle files of the test data, through `cues --drawn` without
// --charenc under two ordinary locales: each reads as the encoding its
// MANIFEST names, and both locales draw the same text.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/iconv_decoder.h"
#include "support/locale_environment.h"
#include "support/test_paths.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The iconv name of a MANIFEST encoding column, and how many bytes of mark
// precede the text; empty for columns that name no encoding.
std::string ManifestEncoding(const std::string& column, size_t& mark) {
    mark = 0;
    if (column.find("windows-1252") != std::string::npos) return "WINDOWS-1252";
    if (column.find("ISO-8859-2") != std::string::npos) return "ISO-8859-2";
    if (column == "ASCII" || column == "UTF-8 without BOM") return "UTF-8";
    if (column == "UTF-8 with BOM") {
        mark = 3;
        return "UTF-8";
    }
    if (column == "UTF-16LE with BOM" || column == "utf-16le-bom") {
        mark = 2;
        return "UTF-16LE";
    }
    return {};
}

std::u16string Decoded(const std::string& bytes, size_t mark, const std::string& encoding) {
    std::u16string units;
    if (!DecodeWithIconv(encoding.c_str(), bytes.data() + mark, bytes.size() - mark, true, units))
        return u"(not " + std::u16string(encoding.begin(), encoding.end()) + u")";
    return units;
}

TEST(RealFilesDrawnTest, EachFileReadsAsItsManifestSaysUnderEveryLocale) {
    const std::string dir = testpaths::RealSubtitlesDir();
    if (dir.empty()) GTEST_SKIP() << "no real subtitle files";
    const std::vector<std::string> rows = Split(ReadAll(dir + "/MANIFEST.tsv"), '\n');
    int checked = 0;
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> columns = Split(rows[r], '\t');
        if (columns.size() < 7) continue;
        size_t mark = 0;
        const std::string expected = ManifestEncoding(columns[6], mark);
        if (expected.empty()) continue;
        const std::string path = dir + "/" + columns[0];
        SCOPED_TRACE(columns[0] + " (" + columns[6] + ")");
        const std::string bytes = ReadAll(path);
        std::string reference;
        for (const char* lang : {"C.UTF-8", "en_US.UTF-8"}) {
            SCOPED_TRACE(lang);
            LocaleEnvironment locale(lang);
            const e2e::RunResult run = e2e::RunHost({"cues", path, "--drawn"});
            // Two files draw nothing (lines ended by carriage returns alone,
            // a single empty dialogue line); they still name their encoding.
            EXPECT_TRUE(run.status == 0 ||
                        run.err.find("nothing would be drawn") != std::string::npos)
                << run.err;
            const std::vector<std::string> lines = Split(run.out, '\n');
            ASSERT_GE(lines.size(), 2u);
            const std::string prefix = "encoding=";
            ASSERT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
            const std::string used = lines[1].substr(prefix.size());
            const size_t usedMark = used == "UTF-16LE" ? 2 : used == "UTF-8" ? mark : 0;
            EXPECT_EQ(Decoded(bytes, usedMark, used), Decoded(bytes, mark, expected)) << used;
            EXPECT_EQ(run.out.find("\xef\xbf\xbd"), std::string::npos) << "no replacement marks";
            if (reference.empty()) reference = run.out;
            EXPECT_EQ(run.out, reference);
        }
        ++checked;
    }
    EXPECT_GE(checked, 15);
}

}  // namespace
