// Bad input to the host: a clear message naming the problem, a non-zero
// status, and nothing left behind in the output's directory.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

class BadInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        clip_ = dir_ + "/clip.mkv";
        e2e::MakeClip(clip_, 160, 120, 10, false);
        srt_ = testpaths::Fixture("host/cue.srt");
    }
    void TearDown() override {
        for (const std::string& name : e2e::ListDirectory(dir_))
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    // The directory holds exactly `names`.
    void ExpectOnly(std::vector<std::string> names) {
        std::vector<std::string> present = e2e::ListDirectory(dir_);
        std::sort(present.begin(), present.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(present, names);
    }
    std::string dir_, clip_, srt_;
};

TEST_F(BadInputTest, FailuresNameTheProblemAndLeaveNoOutput) {
    e2e::WriteFile(dir_ + "/corrupt.mp4", std::string(4096, '\x5a'));
    e2e::WriteFile(dir_ + "/empty.srt", "");
    e2e::WriteFile(dir_ + "/upper.SRT", "1\n00:00:00,000 --> 00:00:01,000\nx\n");
    std::string audioOnly = dir_ + "/tone.wav";
    ASSERT_EQ(std::system(
                  ("ffmpeg -loglevel error -f lavfi -i sine=duration=0.5 -y " + audioOnly).c_str()),
              0);
    std::string out = dir_ + "/out.mkv";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"burn", dir_ + "/missing.mkv", srt_, out}, 1, "missing.mkv"},
        {{"burn", dir_ + "/corrupt.mp4", srt_, out}, 1, "corrupt.mp4"},
        {{"burn", audioOnly, srt_, out}, 1, "has no video stream"},
        {{"burn", clip_, dir_ + "/missing.srt", out}, 1, "missing.srt"},
        {{"burn", clip_, dir_ + "/empty.srt", out}, 1, "empty.srt"},
        {{"burn", clip_, dir_ + "/upper.SRT", out}, 1, "upper.srt"},
        {{"burn", clip_, srt_, out, "-colour", "red"}, 2, "unknown plug-in option '-colour'"},
        {{"burn", clip_, srt_, out, "-fh"}, 2, "'-fh' needs a value"},
        {{"burn", clip_, srt_, out, "-width", "100"}, 2, "-width is set by subburn"},
        {{"burn", clip_, srt_, out, "--crf"}, 2, "'--crf' needs a value"},
        {{"burn", clip_, srt_, out, "--crf", "high"}, 2, "--crf wants a whole number"},
        {{"burn", clip_, srt_, out, "--bogus"}, 2, "unknown option '--bogus'"},
        {{"burn", clip_, srt_, out, "--plugin-threads", "-1"}, 2, "--plugin-threads must be"},
        {{"burn", clip_, srt_, out, "--plugin-threads", "99"}, 2, "--plugin-threads must be"},
        {{"burn", clip_, srt_}, 2, "needs INPUT, SUBTITLES and OUTPUT"},
        {{"burn", clip_, srt_, out, "--encoder", "nosuch"}, 1, "unknown video encoder 'nosuch'"},
        {{"burn", clip_, srt_, out, "--pix-fmt", "nosuch"}, 1, "unknown pixel format"},
        {{"burn", clip_, srt_, dir_ + "/no-such-dir/out.mkv"}, 1, "no-such-dir/out.mkv"},
        {{"burn", clip_, srt_, dir_ + "/out.unknownext"}, 1, "cannot tell the container format"},
        {{"burn", clip_, srt_, clip_}, 1, "is the input file"},
        {{"burn", clip_, srt_, srt_}, 1, "is the input file"},
        {{"burn", clip_, srt_, dir_}, 1, "is a directory"},
        {{"burn", clip_, srt_, out, "--plugin", dir_ + "/nothing.so"},
         1,
         "cannot load the plug-in"},
        {{"preview", clip_, srt_, dir_ + "/p.png"}, 2, "needs --at TIME"},
        {{"preview", clip_, srt_, "--at", "1:75", dir_ + "/p.png"}, 2, "'1:75' is not a time"},
        {{"preview", clip_, srt_, "--at", "30", dir_ + "/p.png"}, 1, "past the end"},
        {{"nosuch"}, 2, "unknown command 'nosuch'"},
    };
    for (const Case& c : cases) {
        std::string label = ::testing::PrintToString(c.args);
        e2e::RunResult run = e2e::RunHost(c.args);
        EXPECT_EQ(run.status, c.status) << label << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << label << "\n" << run.err;
        ExpectOnly({"clip.mkv", "corrupt.mp4", "empty.srt", "upper.SRT", "tone.wav"});
    }
}

TEST_F(BadInputTest, AFailedRunKeepsAnExistingOutput) {
    std::string out = dir_ + "/out.mkv";
    e2e::WriteFile(out, "what the user had");
    e2e::RunResult run = e2e::RunHost({"burn", clip_, srt_, out, "--encoder", "nosuch"});
    EXPECT_EQ(run.status, 1);
    std::ifstream in(out);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "what the user had");
    ExpectOnly({"clip.mkv", "out.mkv"});
}

TEST_F(BadInputTest, InterruptRemovesTheTemporaryOutput) {
    std::string slow = dir_ + "/slow.mkv";
    e2e::MakeClip(slow, 640, 480, 250, false);
    std::string out = dir_ + "/out.mp4";
    for (const char* threads : {"0", "1"}) {
        SCOPED_TRACE(std::string("--plugin-threads ") + threads);
        int pid = e2e::StartHost(
            {"burn", slow, srt_, out, "--preset", "veryslow", "--plugin-threads", threads});
        // Wait for the temporary file, then press Ctrl-C.
        bool started = false;
        for (int i = 0; i < 6000 && !started; ++i) {
            for (const std::string& name : e2e::ListDirectory(dir_))
                started = started || name.rfind(".out.mp4.", 0) == 0;
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(started);
        kill(pid, SIGINT);
        EXPECT_EQ(e2e::WaitHost(pid), 130);
        ExpectOnly({"clip.mkv", "slow.mkv"});
    }
}

// The output fails while frames are still being decoded and drawn: every
// way of running the stages stops, reports the cause and leaves nothing.
TEST_F(BadInputTest, AWriteFailureMidwayStopsEveryStage) {
    // Ten seconds: the container writes its first cluster after five.
    std::string large = dir_ + "/large.mkv";
    e2e::MakeClip(large, 320, 240, 250, true);
    for (const char* threads : {"1", "0", "3"}) {
        SCOPED_TRACE(std::string("--plugin-threads ") + threads);
        e2e::RunResult run = e2e::RunHost({"burn", large, srt_, "/dev/full", "--encoder", "ffv1",
                                           "--format", "matroska", "--plugin-threads", threads});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("cannot write '/dev/full': No space left on device"),
                  std::string::npos)
            << run.err;
        ExpectOnly({"clip.mkv", "large.mkv"});
    }
}

}  // namespace
