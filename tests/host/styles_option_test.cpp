// --styles and --fonts-dir: which look burn and preview draw an ASS file in,
// said on their first line, and the mistakes in their values.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

// Runs the host's preview command on a generated clip and checks the text on its error stream, its
// exit status and whether a picture is left behind. The suite makes the clip once in a temporary
// directory whose path is kept in a static member, so it must exist before a test builds a command
// from it. Each run names the same output picture in that directory, which is why a test that
// looks for the picture has to clear it first.
class StylesOptionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = testpaths::MakeTempDir();
        e2e::MakeClip(dir_ + "/clip.mkv", 320, 180, 10, false);
    }
    // The extra options go after the output path, so an empty list leaves a plain preview at 0.2
    // s.
    static e2e::RunResult Preview(const std::string& subtitles, std::vector<std::string> extra) {
        std::vector<std::string> args = {"preview", dir_ + "/clip.mkv", subtitles, "--at",
                                         "0.2",     dir_ + "/out.png"};
        args.insert(args.end(), extra.begin(), extra.end());
        return e2e::RunHost(args);
    }
    // Without a newline, find returns npos and substr then gives the whole text, so a one-line
    // message is handled too.
    static std::string FirstLine(const std::string& text) {
        return text.substr(0, text.find('\n'));
    }
    static std::string dir_;
};
std::string StylesOptionTest::dir_;

TEST_F(StylesOptionTest, FirstLineSaysWhichLookIsInForce) {
    const std::string script = testpaths::Fixture("styled/two_events.ass");
    const struct {
        std::string subtitles;
        std::vector<std::string> options;
        std::string firstLine;
    } cases[] = {
        {script, {}, "subburn: styles: the file's own, drawn by libass"},
        {script,
         {"--styles", "file", "-fh", "20", "-fr", "9"},
         "overriding them on dialogue: -fh -fr"},
        {script, {"--box", "black@0.6"}, "--box applies to the plain look only"},
        {script, {"--styles", "plain"}, "subburn: styles: plain look of the plug-in options"},
        {testpaths::Fixture("hook/two_cues.srt"), {}, "subburn: styles: plain look"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitles + " " + (c.options.empty() ? "" : c.options.back()));
        const e2e::RunResult run = Preview(c.subtitles, c.options);
        EXPECT_EQ(run.status, 0) << run.err;
        // Searching for a part lets a case give just the telling words, such as the overridden
        // options, while the line around them may vary.
        EXPECT_NE(FirstLine(run.err).find(c.firstLine), std::string::npos) << run.err;
    }
}

TEST_F(StylesOptionTest, BadValuesAreRefusedNamingThem) {
    const std::string script = testpaths::Fixture("styled/two_events.ass");
    // The other test writes to this same path, and a picture left from it would make the last
    // check fail.
    std::remove((dir_ + "/out.png").c_str());
    const e2e::RunResult look = Preview(script, {"--styles", "fancy"});
    EXPECT_EQ(look.status, 2);
    EXPECT_NE(look.err.find("--styles must be file or plain, not 'fancy'"), std::string::npos)
        << look.err;
    const e2e::RunResult fonts = Preview(script, {"--fonts-dir", dir_ + "/no-such-folder"});
    // A missing folder ends with status 1, unlike the misspelt option value above, which ends with
    // 2.
    EXPECT_EQ(fonts.status, 1);
    EXPECT_NE(fonts.err.find("no-such-folder' is not a folder"), std::string::npos) << fonts.err;
    EXPECT_FALSE(e2e::Exists(dir_ + "/out.png"));
}

}  // namespace
