// The styled look reads a whole script through libass: a script longer
// than the plain reader takes, and one of drawings only, burn with their
// events drawn, in full and smart burns; the plain look keeps its limit.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

// Builds ASS scripts and runs the host on them, then checks frame by frame where the output
// differs from the source clip. The suite makes one clip and two scripts that its tests share. One
// test burns them with the default look, both in full and with --smart, and compares decoded
// frames with the range expected for each script. The other asks for --styles plain on the longer
// script and expects a refusal.
constexpr int kHeight = 120;

// These are 11 lines, blank ones included. With the 20001 events of long.ass they make the 20012
// lines that the plain reader's message must report, so a line added here changes that number.
const char kHeader[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 120\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Alignment, MarginV\n"
    "Style: Default,DejaVu Sans,24,&H00FFFFFF,0,2,10\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

class StyledReadingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = testpaths::MakeTempDir();
        e2e::MakeGopClip(Path("clip.mp4"), 4);
        e2e::WriteFile(Path("drawing.ass"),
                       std::string(kHeader) +
                           "Dialogue: 0,0:00:01.00,0:00:01.96,Default,,0,0,0,,{\\p1}m 20 20 l 140 "
                           "20 140 100 20 100{\\p0}\n");
        // 20001 lines of events alone: 20000 between two frames, then one
        // from 3 s to 3.5 s.
        std::string script = kHeader;
        // At 25 fps the frames lie at 0 s and 0.04 s, so an event from 0.02 s to 0.03 s shows on
        // neither. These events add length to the script without changing a picture.
        for (int i = 0; i < 20000; ++i)
            script += "Dialogue: 0,0:00:00.02,0:00:00.03,Default,,0,0,0,,between frames\n";
        script += "Dialogue: 0,0:00:03.00,0:00:03.50,Default,,0,0,0,,Last\n";
        e2e::WriteFile(Path("long.ass"), script);
    }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }
    static std::string dir_;
};
std::string StyledReadingTest::dir_;

TEST_F(StyledReadingTest, TheWholeScriptIsDrawn) {
    struct Case {
        const char* script;
        std::vector<std::string> options;
        int first, last;  // the frames drawn on
        int reencoded;    // groups of pictures encoded again by --smart; -1: a full burn
    };
    // An event covers the frames from its start to just before its end. The drawing runs from 1.00
    // s to 1.96 s, so frame 25 is its first and frame 48 (1.92 s) its last, as frame 49 falls
    // exactly on the end. "Last" ends at 3.5 s, between frame 87 (3.48 s) and frame 88 (3.52 s).
    // Each range lies within one second, hence one group. If the events between frames counted,
    // long.ass would need two.
    const Case cases[] = {
        {"drawing.ass", {"--encoder", "ffv1"}, 25, 48, -1},
        {"long.ass", {"--encoder", "ffv1"}, 75, 87, -1},
        {"long.ass", {"--smart"}, 75, 87, 1},
        {"drawing.ass", {"--smart"}, 25, 48, 1},
    };
    const e2e::Decoded source = e2e::DecodeFile(Path("clip.mp4"));
    ASSERT_EQ(source.frames.size(), 100u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.options.front());
        std::vector<std::string> args = {
            "burn",    Path("clip.mp4"), Path(c.script),     Path("out.mkv"),
            "--quiet", "--report",       Path("report.json")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const e2e::RunResult run = e2e::RunHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        if (c.reencoded >= 0) {
            // The comma closes the number, so that an expected 1 does not match a 10.
            EXPECT_NE(e2e::ReadFile(Path("report.json"))
                          .find("\"gops_reencoded\": " + std::to_string(c.reencoded) + ","),
                      std::string::npos)
                << e2e::ReadFile(Path("report.json"));
        }
        const e2e::Decoded burnt = e2e::DecodeFile(Path("out.mkv"));
        ASSERT_EQ(burnt.frames.size(), source.frames.size());
        for (size_t i = 0; i < burnt.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const bool shows = static_cast<int>(i) >= c.first && static_cast<int>(i) <= c.last;
            EXPECT_EQ(e2e::Compare(burnt.frames[i], source.frames[i], 0, kHeight, 64).count > 20,
                      shows);
        }
    }
}

TEST_F(StyledReadingTest, ThePlainLookKeepsTheReadersLimit) {
    const e2e::RunResult run = e2e::RunHost(
        {"burn", Path("clip.mp4"), Path("long.ass"), Path("plain.mkv"), "--styles", "plain"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("long.ass: rejected by the reader: 20012 lines, more than the 20000"),
              std::string::npos)
        << run.err;
}

}  // namespace
