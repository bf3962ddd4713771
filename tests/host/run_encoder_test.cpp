// The encoder of a smart burn's runs opens on any machine: its thread count
// stays within what x264 and x265 take however many cores there are, and
// a setting it cannot open with ends the smart attempt, not the burn.

#include "host/smart/run_encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "host/media/input_video.h"
#include "host/smart/smart_fallback.h"
#include "support/test_paths.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

namespace {

// Encodes two clips once for the whole suite, one H.264 and one HEVC. A test derives a RunEncoding
// from a clip through EncodingOf and then opens it, so the encoders are asked for settings that
// come from real streams.
class RunEncoderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        av_log_set_level(AV_LOG_FATAL);
        dir_ = new std::string(testpaths::MakeTempDir());
        const std::vector<std::string> clip = {
            "ffmpeg", "-nostdin", "-v",       "error",
            "-f",     "lavfi",    "-i",       "testsrc2=size=160x120:rate=25",
            "-t",     "1",        "-pix_fmt", "yuv420p"};
        for (const auto& [codec, name] :
             {std::pair<const char*, const char*>{"libx264", "h264.mp4"},
              {"libx265", "hevc.mkv"}}) {
            // A fresh copy for each codec, so the arguments of the first do not carry over to the
            // second.
            std::vector<std::string> argv = clip;
            argv.insert(argv.end(), {"-c:v", codec, "-x265-params", "log-level=error", Path(name)});
            const e2e::RunResult made = e2e::RunProgram(argv);
            ASSERT_EQ(made.status, 0) << made.err;
        }
    }
    static void TearDownTestSuite() {
        for (const std::string& name : e2e::ListDirectory(*dir_))
            unlink((*dir_ + "/" + name).c_str());
        rmdir(dir_->c_str());
        delete dir_;
    }
    // The forced core count belongs to the whole process; 0 brings back the detected one, also
    // after a test that failed midway.
    void TearDown() override { av_cpu_force_count(0); }
    static std::string Path(const std::string& name) { return *dir_ + "/" + name; }
    // Scans the clip into the caller's index and derives the encoding from that and the stream's
    // parameters. The input is closed on return, while the tests open the encoding afterwards, so
    // the encoding must not lean on it.
    static RunEncoding EncodingOf(const std::string& name, GopIndex* index) {
        const InputVideo input(Path(name));
        *index = GopIndex::Scan(input.path(), input.videoIndex());
        std::string why;
        RunEncoding encoding = RunEncoding::For(*index, input.videoStream()->codecpar,
                                                input.videoFormat(), EncoderSettings{}, true, &why);
        // why stays empty when the stream can be matched; otherwise its text appears in the
        // failure.
        EXPECT_EQ(why, "") << name;
        return encoding;
    }
    static std::string* dir_;
};
std::string* RunEncoderTest::dir_ = nullptr;

TEST_F(RunEncoderTest, OpensForLongRunsOnManyCores) {
    for (const int cores : {1, 2, 15, 64, 512}) {
        // Set before the encoding is derived and opened, so that either step sees the pretended
        // count.
        av_cpu_force_count(cores);
        for (const char* name : {"h264.mp4", "hevc.mkv"}) {
            GopIndex index;
            const RunEncoding encoding = EncodingOf(name, &index);
            // From an empty run and a single frame up to a very long one, since the run's length
            // is all that Open is told.
            for (const size_t frames : {size_t{0}, size_t{1}, size_t{96}, size_t{100000}}) {
                SCOPED_TRACE(std::string(name) + ", " + std::to_string(cores) + " cores, " +
                             std::to_string(frames) + " frames");
                CodecContextPtr opened;
                EXPECT_NO_THROW(opened = encoding.Open(frames));
            }
        }
    }
}

TEST_F(RunEncoderTest, AnEncoderThatDoesNotOpenEndsTheSmartAttempt) {
    GopIndex index;
    RunEncoding encoding = EncodingOf("hevc.mkv", &index);
    // Everything else stays as derived from a clip that does open, so the impossible width alone
    // is the cause.
    encoding.format.width = 0;
    // The type matters: another exception would fail this check, since SmartFallback is what ends
    // only the smart attempt.
    EXPECT_THROW(encoding.Open(50), SmartFallback);
}

}  // namespace
