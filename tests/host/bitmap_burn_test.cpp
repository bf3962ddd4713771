/*
 * Burns a small PGS image stream into a short clip and checks frame by frame which samples change,
 * then checks how the same stream is listed as cues. The suite builds its inputs once: the clip,
 * the .sup file, two Matroska files that carry it as a track, and the decoded clip as the
 * reference. Tests share them, so a test must not alter them. The boxes, the times in Updates and
 * the expected cue listing describe the same two objects and have to change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/pgs_writer.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 320, kHeight = 180, kFrames = 40;  // 1.6 s at 25 fps

struct Box {
    int left, top, right, bottom;  // exclusive right and bottom
};
// The two objects of the stream below, on the 320x180 frame: the 1920x1080
// canvas shrinks by six.
constexpr Box kForcedBox = {100, 150, 200, 165};
// The ordinary object is 300x60 at 300,60 on the canvas. Divided by six that is 50x10 at 50,10, so
// its right edge is 100 and its bottom 20.
constexpr Box kOrdinaryBox = {50, 10, 100, 20};

// A forced object from 0.4 s, replaced by an ordinary one at 0.8 s, cleared
// at 1.2 s.
std::vector<pgs::DisplaySet> Updates() {
    std::vector<pgs::PaletteEntry> palette = {{1, 235, 128, 128, 255}, {2, 16, 128, 128, 255}};
    pgs::DisplaySet forced;
    forced.ms = 400;
    forced.palette = palette;
    forced.objects = {pgs::Filled(600, 900, 600, 90, 1, true)};
    pgs::DisplaySet ordinary;
    ordinary.ms = 800;
    ordinary.palette = palette;
    ordinary.objects = {pgs::Filled(300, 60, 300, 60, 2)};
    // A display set without objects shows nothing. It is there to end the ordinary object, which
    // would otherwise have no end time.
    pgs::DisplaySet clear;
    clear.ms = 1200;
    return {forced, ordinary, clear};
}

class BitmapBurnTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Path reads `dir_`, so the folder has to exist before any file is named.
        dir_ = new std::string(testpaths::MakeTempDir());
        e2e::MakeClip(Path("clip.mkv"), kWidth, kHeight, kFrames, false);
        pgs::WriteSup(Path("subs.sup"), Updates());
        // With -copyts the track keeps the times of the .sup file. Without it ffmpeg moves each
        // input to start at zero, and the first object, due at 400 ms, would show too early.
        const e2e::RunResult mux =
            e2e::RunProgram({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                             "-copyts", "-i", Path("clip.mkv"), "-i", Path("subs.sup"), "-map", "0",
                             "-map", "1", "-c", "copy", Path("with_track.mkv")});
        ASSERT_EQ(mux.status, 0) << mux.err;
        // The same mux again, but with the track itself flagged as forced, for the --forced-only
        // case that has to draw both objects.
        const e2e::RunResult forced = e2e::RunProgram({"ffmpeg",
                                                       "-nostdin",
                                                       "-hide_banner",
                                                       "-loglevel",
                                                       "error",
                                                       "-y",
                                                       "-copyts",
                                                       "-i",
                                                       Path("clip.mkv"),
                                                       "-i",
                                                       Path("subs.sup"),
                                                       "-map",
                                                       "0",
                                                       "-map",
                                                       "1",
                                                       "-c",
                                                       "copy",
                                                       "-disposition:s:0",
                                                       "forced",
                                                       Path("forced_track.mkv")});
        ASSERT_EQ(forced.status, 0) << forced.err;
        before_ = new e2e::Decoded(e2e::DecodeFile(Path("clip.mkv")));
        ASSERT_EQ(before_->frames.size(), static_cast<size_t>(kFrames));
    }
    static void TearDownTestSuite() {
        delete before_;
        delete dir_;
    }
    static std::string Path(const std::string& name) { return *dir_ + "/" + name; }

    static std::string* dir_;
    static e2e::Decoded* before_;
};
std::string* BitmapBurnTest::dir_ = nullptr;
e2e::Decoded* BitmapBurnTest::before_ = nullptr;

// Which luma samples differ inside `box` and outside both boxes.
struct Changes {
    // A change inside the other object's box goes into neither count.
    int inside = 0, outside = 0;
};
Changes ChangesOf(const e2e::DecodedFrame& before, const e2e::DecodedFrame& after, const Box& box) {
    Changes changes;
    // Right and bottom are exclusive: in the forced box x = 199 is inside and x = 200 is not.
    auto holds = [](const Box& b, int x, int y) {
        return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Luma is stored row by row without padding, so the sample at 100,150 has the index
            // 150 * 320 + 100 = 48100.
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            if (before.luma[i] == after.luma[i]) continue;
            if (holds(box, x, y)) {
                ++changes.inside;
            } else if (!holds(kForcedBox, x, y) && !holds(kOrdinaryBox, x, y)) {
                ++changes.outside;
            }
        }
    }
    return changes;
}

TEST_F(BitmapBurnTest, ObjectsShowAtTheirPlaceFromTheirStartUntilReplacedOrCleared) {
    struct Case {
        const char* what;
        // The first entry goes before the output path, as a positional argument; the others are
        // appended after it.
        std::vector<std::string> subtitles;  // the SUBTITLES argument and options
        // False only where --forced-only has to leave out the ordinary object. On a track flagged
        // as forced the same option keeps it.
        bool ordinaryDrawn;
    } cases[] = {
        {".sup file", {Path("subs.sup")}, true},
        {"Matroska track", {Path("with_track.mkv"), "--track", "0"}, true},
        {"--forced-only", {Path("subs.sup"), "--forced-only"}, false},
        {"--forced-only on a track flagged forced",
         {Path("forced_track.mkv"), "--track", "0", "--forced-only"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = Path("burnt.mkv");
        std::vector<std::string> args = {"burn", Path("clip.mkv"), c.subtitles[0], output};
        args.insert(args.end(), c.subtitles.begin() + 1, c.subtitles.end());
        // FFV1 is lossless, so a frame the burn leaves alone can be compared with the source
        // exactly, with no tolerance.
        args.insert(args.end(), {"--encoder", "ffv1", "--quiet"});
        const e2e::RunResult run = e2e::RunHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const e2e::Decoded after = e2e::DecodeFile(output);
        ASSERT_EQ(after.frames.size(), before_->frames.size());
        for (size_t i = 0; i < after.frames.size(); ++i) {
            // Frames are 40 ms apart, so 400, 800 and 1200 ms fall exactly on frames 10, 20 and
            // 30. The forced object is due on frames 10 to 19 and the ordinary one on 20 to 29,
            // each leaving on the frame where the next update starts.
            const int64_t ms = after.frames[i].timeUs / 1000;
            SCOPED_TRACE(ms);
            const bool forcedShown = ms >= 400 && ms < 800;
            const bool ordinaryShown = c.ordinaryDrawn && ms >= 800 && ms < 1200;
            const Box& box = ms < 800 ? kForcedBox : kOrdinaryBox;
            const Changes changes = ChangesOf(before_->frames[i], after.frames[i], box);
            EXPECT_EQ(changes.outside, 0);
            if (forcedShown || ordinaryShown) {
                // Every sample of the box has to change, 100 * 15 = 1500 for the forced object and
                // 50 * 10 = 500 for the ordinary one. This needs a clip whose luma nowhere in the
                // box equals the object's own.
                EXPECT_EQ(changes.inside, (box.right - box.left) * (box.bottom - box.top));
            } else {
                // With nothing on screen the whole frame must match. The checksum also notices
                // changes in chroma and in either box, which the counts above can miss.
                EXPECT_EQ(after.frames[i].crc, before_->frames[i].crc);
            }
        }
    }
}

// Each image ends where the next update begins, and the clearing update is not counted as an
// image. Sizes and positions are those of the 1920x1080 canvas, not of the clip.
TEST_F(BitmapBurnTest, CuesListsTheImagesWithTheirTimes) {
    const e2e::RunResult run = e2e::RunHost({"cues", Path("subs.sup")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "images=2 codec=hdmv_pgs_subtitle\n"
              "0\t400\t800\t[image 600x90 at 600,900]\n"
              "1\t800\t1200\t[image 300x60 at 300,60]\n");
    // At 900 ms only the second image is on screen. It keeps its index 1, and the header still
    // counts both images. Reading the track here also shows that the mux kept the times.
    const e2e::RunResult at = e2e::RunHost({"cues", Path("with_track.mkv"), "--at", "900"});
    ASSERT_EQ(at.status, 0) << at.err;
    EXPECT_EQ(at.out, "images=2 codec=hdmv_pgs_subtitle\n1\t800\t1200\t[image 300x60 at 300,60]\n");
}

// Standard output has to stay empty, so that a script reading it gets no partial listing; the
// message on standard error names the file and the reason.
TEST_F(BitmapBurnTest, CuesDrawnOnAnImageTrackIsAnError) {
    const e2e::RunResult run = e2e::RunHost({"cues", Path("subs.sup"), "--drawn"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(Path("subs.sup")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("image track"), std::string::npos) << run.err;
}

}  // namespace
