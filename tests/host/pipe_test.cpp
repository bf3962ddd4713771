// "-" as INPUT or OUTPUT: subburn inside a shell pipeline, reading a
// stream it cannot seek in and writing one it cannot go back in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

class PipeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        e2e::MakeClip(Path("clip.mkv"), 160, 120, 25, true);
    }
    void TearDown() override {
        for (const std::string& name : e2e::ListDirectory(dir_)) unlink(Path(name).c_str());
        rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(PipeTest, BurnsFromAndIntoPipes) {
    const std::string host = "'" + testpaths::HostPath() + "'";
    const std::string srt = "'" + testpaths::Fixture("host/cue.srt") + "'";
    const std::string clip = "'" + Path("clip.mkv") + "'";
    const std::string out = "'" + Path("out") + "'";
    // AC-3 in MP4 needs a packet before the index can be written.
    const std::string ac3 = "'" + Path("ac3.mkv") + "'";
    ASSERT_EQ(e2e::RunProgram({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                               "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                               "sine=duration=1", "-c:v", "ffv1", "-pix_fmt", "yuv420p", "-c:a",
                               "ac3", "-y", Path("ac3.mkv")})
                  .status,
              0);
    struct Case {
        const char* name;
        std::string pipeline;
        size_t frames;
    } cases[] = {
        {"both ends",
         "cat " + clip + " | " + host + " burn - " + srt +
             " - --format matroska --encoder ffv1 --quiet | cat > " + out,
         25},
        {"segment of a stream that cannot seek",
         "cat " + clip + " | " + host + " burn - " + srt +
             " - --format nut --encoder ffv1 --quiet --start 0.4 --duration 0.4 | cat > " + out,
         10},
        {"fragmented mp4",
         host + " burn " + clip + " " + srt + " - --format mp4 --quiet | cat > " + out, 25},
        {"fragmented mp4 with AC-3 audio",
         host + " burn " + ac3 + " " + srt + " - --format mp4 --quiet | cat > " + out, 25},
        {"transport stream",
         host + " burn " + clip + " " + srt + " - --format mpegts --quiet | cat > " + out, 25},
        // A named pipe is written directly, by its name: one that looks like
        // a URL is still the local pipe, never a network address.
        {"named pipe called like a URL",
         "cd '" + dir_ + "' && mkfifo http:fifo.ts && { timeout 60 cat http:fifo.ts > out & } && " +
             host + " burn " + clip + " " + srt +
             " http:fifo.ts --quiet; status=$?; wait; rm http:fifo.ts; exit $status",
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(Path("out").c_str());
        e2e::RunResult run = e2e::RunProgram({"bash", "-o", "pipefail", "-c", c.pipeline});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        e2e::Decoded decoded = e2e::DecodeFile(Path("out"));
        EXPECT_EQ(decoded.frames.size(), c.frames);
        EXPECT_EQ(decoded.audioCodecs.size(), 1u);
        ASSERT_FALSE(decoded.frames.empty());
        // From the start: a segment's times begin at 0, give or take the
        // encoders' delays that some containers keep.
        EXPECT_LT(decoded.frames[0].timeUs, 100000);
    }
    // Only the files the test made: a pipe needs no temporary file.
    EXPECT_EQ(e2e::ListDirectory(dir_).size(), 3u);
}

// A pipe cannot seek: the frame is found by decoding from the start, and
// is the one a preview of the file itself shows.
TEST_F(PipeTest, PreviewsTheFrameAtItsTimeFromAStreamThatCannotSeek) {
    e2e::MakeClip(Path("long.mkv"), 320, 240, 100, false);
    e2e::MakeClip(Path("long.ts"), 320, 240, 100, false, "libx264", "ultrafast");
    // Key frames 2 s apart: a seek in MPEG-TS, which has no index, lands
    // between them, where decoding would start at the next one.
    ASSERT_EQ(e2e::RunProgram({"ffmpeg",
                               "-loglevel",
                               "error",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc=size=320x240:rate=25:duration=4",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-g",
                               "50",
                               "-keyint_min",
                               "50",
                               "-sc_threshold",
                               "0",
                               "-pix_fmt",
                               "yuv420p",
                               "-y",
                               Path("long-gop.ts")})
                  .status,
              0);
    const std::string host = "'" + testpaths::HostPath() + "'";
    const std::string srt = "'" + testpaths::Fixture("host/cue.srt") + "'";
    for (const char* clip : {"long.mkv", "long.ts", "long-gop.ts"}) {
        for (const char* at : {"1.0", "3.5"}) {
            SCOPED_TRACE(std::string(clip) + " at " + at);
            e2e::RunResult fromFile =
                e2e::RunHost({"preview", Path(clip), testpaths::Fixture("host/cue.srt"), "--at", at,
                              Path("file.png")});
            ASSERT_EQ(fromFile.status, 0) << fromFile.err;
            e2e::RunResult fromPipe =
                e2e::RunProgram({"bash", "-c",
                                 "cat '" + Path(clip) + "' | " + host + " preview - " + srt +
                                     " --at " + at + " '" + Path("pipe.png") + "'"});
            ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
            const std::string said = "the frame at ";
            EXPECT_EQ(fromPipe.err.substr(fromPipe.err.find(said)),
                      fromFile.err.substr(fromFile.err.find(said)));
            EXPECT_TRUE(e2e::ReadFile(Path("pipe.png")) == e2e::ReadFile(Path("file.png")));
        }
    }
    e2e::RunResult late =
        e2e::RunProgram({"bash", "-c",
                         "cat '" + Path("long.mkv") + "' | " + host + " preview - " + srt +
                             " --at 9 '" + Path("late.png") + "'"});
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("past the end"), std::string::npos) << late.err;
}

TEST_F(PipeTest, AStandardOutputNeedsItsFormatNamed) {
    e2e::RunResult run =
        e2e::RunHost({"burn", Path("clip.mkv"), testpaths::Fixture("host/cue.srt"), "-"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--format"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
