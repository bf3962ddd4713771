// Real subtitle files from public projects (kept outside the repository).

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/subtitles/subtitle_check.h"
#include "subtitle/xc_subtitle_manager.h"
#include "support/test_paths.h"

namespace {

class RealFilesTest : public ::testing::Test {
  protected:
    // GTEST_SKIP in SetUp also keeps the test body from running, so the tests may rely on dir_
    // being set.
    void SetUp() override {
        dir_ = testpaths::RealSubtitlesDir();
        if (dir_.empty()) GTEST_SKIP() << "no real subtitle files here";
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// The generic lambda accepts whatever table type the visit passes in. If it is not called, the
// count stays 0.
size_t Entries(const xcSubtitleManager& manager) {
    size_t n = 0;
    manager.VisitEntries([&n](const auto& table) { n = table.size(); });
    return n;
}

TEST_F(RealFilesTest, EverySubtitleFileLoads) {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const size_t point = name.rfind('.');
        // A name without a point gets an empty extension and is passed over. The comparison below
        // is case-sensitive, so "a.SRT" is passed over too.
        const std::string ext = point == std::string::npos ? "" : name.substr(point + 1);
        if (ext == "srt" || ext == "ass" || ext == "ssa") names.push_back(name);
    }
    closedir(d);
    // Without this check a directory with no matching files would pass with nothing tested.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        xcSubtitleManager manager;
        EXPECT_TRUE(manager.Load(Path(name).c_str()));
        EXPECT_TRUE(manager.IsLoaded());
        // A warning is accepted here; just the error level fails, because a file that loads may
        // still be unusual.
        EXPECT_NE(CheckSubtitleFile(Path(name)).level, SubtitleCheckLevel::kError);
    }
}

// The 8-bit path does no conversion: byte F3 comes out as it went in, not as UTF-8. The CRLF line
// ends do change, each to a single line feed, and the markup tags stay in the text.
TEST_F(RealFilesTest, WindowsCodePageFileKeepsItsBytes) {
    xcSubtitleManager manager;
    ASSERT_TRUE(manager.Load(Path("alexp_4989_ES.srt").c_str()));
    EXPECT_EQ(manager.ActiveFormat(), FORMAT_SRT);
    EXPECT_GT(Entries(manager), 300u);
    // Cue 2, 69.960 s to 73.123 s: a CRLF two-line cue with a windows-1252 byte.
    EXPECT_STREQ(manager.GetText(70000), "<i>No preguntes de d\xf3nde\nvienen los truenos.</i>\n");
}

TEST_F(RealFilesTest, Utf16FileAnswersCodeUnits) {
    xcSubtitleManager manager;
    ASSERT_TRUE(manager.Load(Path("astisub_non-utf8_utf16le.srt").c_str()));
    EXPECT_EQ(manager.ActiveFormat(), FORMAT_SRT_U);
    // Must hold before the next line, since GetTextW answers null for an 8-bit file and a string
    // can't be built from null.
    ASSERT_TRUE(manager.isUtf16);
    EXPECT_EQ(std::u16string(manager.GetTextW(125000)), u"MAN:\nHow did we end up here?\n");
}

TEST_F(RealFilesTest, UnusualFilesAreFlagged) {
    // A UTF-8 byte-order mark is skipped: the first index line stays an index.
    xcSubtitleManager bom;
    ASSERT_TRUE(bom.Load(Path("ums_english-utf8-with-bom.srt").c_str()));
    // 3000 ms lies inside the first cue. Had the mark stayed in front of the index, that line
    // would have been taken as text and shown up in the table.
    EXPECT_EQ(std::string(bom.GetText(3000)), "Alcide, you sure know\nhow to treat a lady.\n");
    EXPECT_EQ(CheckSubtitleFile(Path("ums_english-utf8-with-bom.srt")).level,
              SubtitleCheckLevel::kOk);

    // Lines ended by carriage returns alone read as one timing line.
    xcSubtitleManager cr;
    ASSERT_TRUE(cr.Load(Path("astisub_carriage-return.srt").c_str()));
    // The load succeeds with an empty table: a timing line that no text follows leaves no entry.
    // That is why the file check, not the load result, has to tell the user.
    EXPECT_EQ(Entries(cr), 0u);
    const SubtitleCheck check = CheckSubtitleFile(Path("astisub_carriage-return.srt"));
    EXPECT_EQ(check.level, SubtitleCheckLevel::kWarning);
    EXPECT_NE(check.message.find("carriage return"), std::string::npos) << check.message;

    // Blocks without index lines each open a cue of their own.
    xcSubtitleManager missing;
    ASSERT_TRUE(missing.Load(Path("astisub_missing-sequence.srt").c_str()));
    // Had the blocks shared one number, their text would have been collected in fewer entries.
    EXPECT_EQ(Entries(missing), 6u);
}

}  // namespace
