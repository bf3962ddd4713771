// Bad input to the host: a clear message naming the problem, a non-zero
// status, and nothing left behind in the output's directory.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

// Runs the rest of a scope in `dir`, then returns to where it was.
class WorkingDirectory {
  public:
    // With a null buffer getcwd allocates the path itself, and the destructor frees it. A
    // constructor cannot use ASSERT, which returns from the function, so a failed chdir is only
    // recorded.
    explicit WorkingDirectory(const std::string& dir) : previous_(getcwd(nullptr, 0)) {
        EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
    }
    // previous_ is null if getcwd failed. There is then nowhere to return to, and free accepts the
    // null.
    ~WorkingDirectory() {
        if (previous_) {
            EXPECT_EQ(chdir(previous_), 0);
        }
        std::free(previous_);
    }
    // A copy would change back and free the same path twice.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    // Owned; allocated by getcwd, so it goes to free and not to delete.
    char* previous_;
};

// Gives each test a temporary directory of its own with one 160x120 clip of 10 frames in it. Tests
// run the host on these files, then compare the directory's whole content with what should be
// there.
class BadInputTest : public ::testing::Test {
  protected:
    // The subtitle file is a shared fixture outside dir_, so it does not show up in ExpectOnly and
    // TearDown does not delete it.
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        clip_ = dir_ + "/clip.mkv";
        e2e::MakeClip(clip_, 160, 120, 10, false);
        srt_ = testpaths::Fixture("host/cue.srt");
    }
    // unlink does not remove directories, and rmdir fails on a directory that still has entries. A
    // test that makes a subdirectory therefore has to remove it itself.
    void TearDown() override {
        for (const std::string& name : e2e::ListDirectory(dir_))
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    // The directory holds exactly `names`.
    void ExpectOnly(std::vector<std::string> names) {
        // Both lists are sorted, so order does not matter, but one name too many or too few fails.
        // Names that begin with a dot are listed too, which is what lets a forgotten temporary
        // file be seen.
        std::vector<std::string> present = e2e::ListDirectory(dir_);
        std::sort(present.begin(), present.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(present, names);
    }
    // Set anew by SetUp for each test; clip_ lies inside dir_, srt_ does not.
    std::string dir_, clip_, srt_;
};

// Runs a table of bad command lines and files. Each row gives the exact exit status and a part of
// the message that has to appear in the standard error.
TEST_F(BadInputTest, FailuresNameTheProblemAndLeaveNoOutput) {
    // The file exists and has bytes in it, but no container can be recognised, which is a
    // different failure from a missing file.
    e2e::WriteFile(dir_ + "/corrupt.mp4", std::string(4096, '\x5a'));
    e2e::WriteFile(dir_ + "/empty.srt", "");
    e2e::WriteFile(dir_ + "/notes.txt", "1\nnot a cue\n");
    std::string audioOnly = dir_ + "/tone.wav";
    // A valid media file that holds sound alone, for the "no video stream" row.
    ASSERT_EQ(std::system(
                  ("ffmpeg -loglevel error -f lavfi -i sine=duration=0.5 -y " + audioOnly).c_str()),
              0);
    std::string out = dir_ + "/out.mkv";
    // The status tells two kinds of failure apart: an unknown option, for example, ends with 2, a
    // missing input file with 1.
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
        {{"burn", clip_, dir_ + "/notes.txt", out},
         1,
         "notes.txt: extension 'txt' not recognised (SubRip, SSA and ASS are read by the "
         "extension .srt, .ssa or .ass, other subtitle formats and media files by their content"},
        {{"burn", clip_, srt_, out, "-colour", "red"}, 2, "unknown plug-in option '-colour'"},
        {{"burn", clip_, srt_, out, "-fh"}, 2, "'-fh' needs a value"},
        {{"burn", clip_, srt_, out, "-width", "100"}, 2, "-width is set by subburn"},
        {{"burn", clip_, srt_, out, "--crf"}, 2, "'--crf' needs a value"},
        {{"burn", clip_, srt_, dir_ + "/out.webm", "--preset", "ultrafast"},
         2,
         "--preset does not apply to the encoder libvpx-vp9, which has no presets"},
        {{"burn", clip_, srt_, out, "--crf", "high"}, 2, "--crf wants a whole number"},
        {{"burn", clip_, srt_, out, "--bogus"}, 2, "unknown option '--bogus'"},
        {{"burn", clip_, srt_, out, "--plugin-threads", "-1"}, 2, "--plugin-threads must be"},
        {{"burn", clip_, srt_, out, "--plugin-threads", "99"}, 2, "--plugin-threads must be"},
        {{"burn", clip_, srt_}, 2, "needs INPUT, SUBTITLES and OUTPUT"},
        {{"burn", clip_, srt_, out, "--encoder", "nosuch"}, 2, "unknown video encoder 'nosuch'"},
        {{"burn", clip_, srt_, out, "--pix-fmt", "nosuch"}, 2, "unknown pixel format"},
        {{"burn", clip_, srt_, dir_ + "/no-such-dir/out.mkv"}, 1, "no-such-dir/out.mkv"},
        {{"burn", clip_, srt_, dir_ + "/out.unknownext"}, 2, "cannot tell the container format"},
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
    // The directory is checked after every run and not once at the end, so that a file left behind
    // is reported under the command that left it.
    for (const Case& c : cases) {
        std::string label = ::testing::PrintToString(c.args);
        e2e::RunResult run = e2e::RunHost(c.args);
        EXPECT_EQ(run.status, c.status) << label << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << label << "\n" << run.err;
        ExpectOnly({"clip.mkv", "corrupt.mp4", "empty.srt", "notes.txt", "tone.wav"});
    }
}

// What people commonly type: names in capitals, an empty file with
// --allow-empty, the files in the wrong order, a second subtitle file; and
// --quiet with an encoder that prints on its own.
TEST_F(BadInputTest, CommonSlipsAreTakenOrExplained) {
    // The extension is in capitals and the content is valid, so only the handling of the name is
    // tested.
    e2e::WriteFile(dir_ + "/upper.SRT", "1\n00:00:00,000 --> 00:00:01,000\nx\n");
    e2e::WriteFile(dir_ + "/upper.ASS", e2e::ReadFile(testpaths::Fixture("host/cue.ass")));
    e2e::WriteFile(dir_ + "/empty.srt", "");
    const std::string out = dir_ + "/out.mkv";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // in the standard error; empty: none at all
    } cases[] = {
        {{"burn", clip_, dir_ + "/upper.SRT", out, "--encoder", "ffv1", "--quiet"}, 0, ""},
        {{"burn", clip_, dir_ + "/upper.ASS", out, "--encoder", "ffv1", "--quiet"}, 0, ""},
        {{"burn", clip_, srt_, out, "--encoder", "libx265", "--quiet"}, 0, ""},
        {{"burn", clip_, dir_ + "/empty.srt", out, "--encoder", "ffv1", "--allow-empty"},
         0,
         "empty.srt: is empty: nothing is drawn"},
        {{"burn", srt_, clip_, out}, 2, "look swapped: the video comes first"},
        {{"preview", srt_, clip_, "--at", "0", dir_ + "/p.png"}, 2, "look swapped"},
        {{"burn", clip_, srt_, srt_, out}, 2, "only one subtitle file is taken"},
    };
    // Unlike the table of failures above, some of these rows succeed, so each run is also checked
    // for whether it made an output.
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.args);
        // Removes the output of the row before, or the existence check below could be met by an
        // old file. For the first row there is nothing to remove and the failure is ignored.
        unlink(out.c_str());
        const e2e::RunResult run = e2e::RunHost(c.args);
        EXPECT_EQ(run.status, c.status) << label << "\n" << run.err;
        // An empty message needs its own branch: find("") succeeds on any text, so it could not
        // show that a --quiet run printed nothing.
        if (c.message.empty())
            EXPECT_EQ(run.err, "") << label;
        else
            EXPECT_NE(run.err.find(c.message), std::string::npos) << label << "\n" << run.err;
        // The output must exist exactly when the run succeeded: a refused command that still made
        // a file fails here as well.
        EXPECT_EQ(e2e::Exists(out), c.status == 0) << label;
    }
    // A media file named in capitals gives its track as the file does.
    ASSERT_EQ(
        e2e::RunProgram({"ffmpeg", "-loglevel", "error", "-i", clip_, "-i", srt_, "-map", "0:v",
                         "-map", "1", "-c:v", "copy", "-c:s", "srt", "-y", dir_ + "/TRACKS.MKV"})
            .status,
        0);
    // Burns the given subtitles and returns one checksum per decoded frame. FFV1 is lossless, so
    // equal checksums mean that the same pictures were drawn. ASSERT is not usable in a lambda
    // that returns a value, hence EXPECT.
    const auto burnt = [&](const std::string& subtitles) {
        const e2e::RunResult run =
            e2e::RunHost({"burn", clip_, subtitles, out, "--encoder", "ffv1", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<uint32_t> crcs;
        for (const e2e::DecodedFrame& frame : e2e::DecodeFile(out).frames)
            crcs.push_back(frame.crc);
        return crcs;
    };
    // Both calls write the same output file, but each decodes it before it returns, so the second
    // does not disturb the first's result.
    EXPECT_EQ(burnt(dir_ + "/TRACKS.MKV"), burnt(srt_));
    // The cue lasts from 0 to 1 s, so it is showing at 500. In the expected text the line break
    // after x is printed as a backslash and an n, followed by a real newline.
    const e2e::RunResult cues = e2e::RunHost({"cues", dir_ + "/upper.SRT", "--at", "500"});
    EXPECT_EQ(cues.status, 0) << cues.err;
    EXPECT_EQ(cues.out, "format=1 utf16=0 loaded=1\nx\\n\n");
}

// The run fails on its encoder name while a file already stands at the output path; that file must
// keep its content.
TEST_F(BadInputTest, AFailedRunKeepsAnExistingOutput) {
    std::string out = dir_ + "/out.mkv";
    e2e::WriteFile(out, "what the user had");
    e2e::RunResult run = e2e::RunHost({"burn", clip_, srt_, out, "--encoder", "nosuch"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(e2e::ReadFile(out), "what the user had");
    // An exact listing also shows that no temporary file was left next to the kept output.
    ExpectOnly({"clip.mkv", "out.mkv"});
}

// Starts a slow run over an existing output for each signal, interrupts it while it writes, and
// checks the status, the directory and the old output.
TEST_F(BadInputTest, InterruptRemovesTheTemporaryOutput) {
    std::string slow = dir_ + "/slow.mkv";
    // 250 frames at 640x480 with the veryslow preset keep the run busy long enough for the signal
    // to reach it before it is done.
    e2e::MakeClip(slow, 640, 480, 250, false);
    std::string out = dir_ + "/out.mp4";
    // Every signal that would end the process: a closed terminal, Ctrl-C,
    // kill, Ctrl-\, a reader gone, a timer, the user signals; with the
    // stages on threads of their own, and Ctrl-C once with them in turn.
    struct Case {
        int signo;
        const char* threads;
    };
    std::vector<Case> cases;
    for (int signo : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2})
        cases.push_back({signo, "0"});
    cases.push_back({SIGINT, "1"});
    for (const auto& [signo, threads] : cases) {
        SCOPED_TRACE(std::string(strsignal(signo)) + ", --plugin-threads " + threads);
        // Written again for each signal, so that every round starts from the same old output and a
        // loss in one round does not carry over to the next.
        e2e::WriteFile(out, "what the user had");
        int pid = e2e::StartHost({"burn", slow, srt_, out, "--preset", "veryslow",
                                  "--plugin-threads", threads, "--force"});
        // The signal must come once the temporary output exists. Sent earlier, it would leave
        // nothing to clean up and the test would prove nothing.
        ASSERT_TRUE(e2e::WaitUntilWriting(pid, dir_));
        kill(pid, signo);
        // The shell's convention for a process ended by a signal: SIGINT, 2, gives 130 and
        // SIGTERM, 15, gives 143.
        EXPECT_EQ(e2e::WaitHost(pid), 128 + signo);
        ExpectOnly({"clip.mkv", "slow.mkv", "out.mp4"});
        EXPECT_EQ(e2e::ReadFile(out), "what the user had");
    }
}

// A killed run cannot clean up: it must leave nothing beside the output,
// and the output the user had stays.
TEST_F(BadInputTest, AKilledRunLeavesNothingBehind) {
    const std::string slow = dir_ + "/slow.mkv";
    e2e::MakeClip(slow, 640, 480, 250, false);
    const std::string out = dir_ + "/out.mp4";
    e2e::WriteFile(out, "what the user had");
    // Twice, so that the second run starts in the directory as a killed run left it.
    for (int kills = 0; kills < 2; ++kills) {
        const int pid =
            e2e::StartHost({"burn", slow, srt_, out, "--preset", "veryslow", "--force"});
        ASSERT_TRUE(e2e::WaitUntilWriting(pid, dir_));
        // SIGKILL cannot be caught, so no handler of the host gets to run. Whatever keeps the
        // directory clean must have been arranged before this point.
        kill(pid, SIGKILL);
        // SIGKILL is 9, so the status is 137.
        EXPECT_EQ(e2e::WaitHost(pid), 128 + SIGKILL);
    }
    ExpectOnly({"clip.mkv", "slow.mkv", "out.mp4"});
    EXPECT_EQ(e2e::ReadFile(out), "what the user had");
}

// Temporary files of this tool whose writer is gone are removed; those of
// a writer that still runs, and files of any other name, are not.
TEST_F(BadInputTest, StaleTemporaryFilesOfDeadWritersAreRemoved) {
    // Makes a process id that certainly belonged to a process and is no longer in use. The child
    // leaves by _exit, which skips the exit handlers and the stream buffers it inherited from the
    // test program.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    // Also catches a fork that failed, which returns -1.
    ASSERT_GT(child, 0);
    ASSERT_EQ(e2e::WaitHost(child), 0);  // a process id nobody runs under now
    // The name is a dot, the output's name, ".subburn-", the writer's process id and six more
    // characters. The process id is the part that tells a dead writer from a live one.
    const std::string dead = ".out.mkv.subburn-" + std::to_string(child) + "-a1B2c3";
    // The test's own process id, which is running for as long as the host looks at the name.
    const std::string live = ".out.mkv.subburn-" + std::to_string(getpid()) + "-a1B2c3";
    // The third name resembles a temporary file but lacks the ".subburn-" part, so it may belong
    // to someone else and has to stay.
    for (const std::string& name : {dead, live, std::string(".out.mkv.a1b2c3")})
        e2e::WriteFile(dir_ + "/" + name, "half a file");
    const e2e::RunResult run =
        e2e::RunHost({"burn", clip_, srt_, dir_ + "/out.mkv", "--encoder", "ffv1"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Of the three planted files only the dead writer's is gone.
    ExpectOnly({"clip.mkv", "out.mkv", live, ".out.mkv.a1b2c3"});
}

// Outputs and pictures named through a link replace the file it names and
// keep the link; a socket is refused before anything is written.
TEST_F(BadInputTest, OutputsReplaceFilesNeverOtherPaths) {
    ASSERT_EQ(mkdir((dir_ + "/real").c_str(), 0755), 0);
    e2e::WriteFile(dir_ + "/real/out.mkv", "old");
    // A relative link is resolved from the directory that holds it, not from the working
    // directory, so it names real/out.mkv under dir_.
    ASSERT_EQ(symlink("real/out.mkv", (dir_ + "/out.mkv").c_str()), 0);
    // This link's target does not exist yet: the preview has to create real/frame.png through it.
    ASSERT_EQ(symlink("real/frame.png", (dir_ + "/frame.png").c_str()), 0);
    e2e::RunResult run =
        e2e::RunHost({"burn", clip_, srt_, dir_ + "/out.mkv", "--encoder", "ffv1", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = e2e::RunHost({"preview", clip_, srt_, "--at", "0", dir_ + "/frame.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st;
    for (const char* link : {"/out.mkv", "/frame.png"}) {
        // lstat looks at the link itself. stat would follow it and report a regular file whether
        // or not the link had survived.
        ASSERT_EQ(lstat((dir_ + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    // Ten frames show that the text "old" in the real file was replaced by the burnt clip.
    EXPECT_EQ(e2e::DecodeFile(dir_ + "/real/out.mkv").frames.size(), 10u);
    EXPECT_TRUE(e2e::Exists(dir_ + "/real/frame.png"));

    // Binding a Unix socket to a path creates an entry of type socket there, which is all that is
    // needed; nothing listens on it.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket.mkv", dir_.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The path has a common video extension, so the refusal has to come from the type of the file.
    run = e2e::RunHost({"burn", clip_, srt_, dir_ + "/socket.mkv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is a socket"), std::string::npos) << run.err;
    close(sock);
    // TearDown handles dir_ itself only, so the subdirectory has to be emptied and removed here.
    for (const char* name : {"/real/out.mkv", "/real/frame.png", "/socket.mkv"})
        unlink((dir_ + name).c_str());
    rmdir((dir_ + "/real").c_str());
}

TEST_F(BadInputTest, AnIgnoredHangupLeavesTheRunGoing) {
    // nohup, or a job started in the background, ignores SIGHUP for the
    // run; the run must then outlive a closed terminal.
    std::string clip = dir_ + "/clip2.mkv";
    // A hundred larger frames, so that the run is still going when the signal arrives.
    e2e::MakeClip(clip, 640, 480, 100, false);
    std::string out = dir_ + "/out.mkv";
    // The list at the end holds the signals that the host is started with as ignored.
    int pid = e2e::StartHost({"burn", clip, srt_, out, "--encoder", "ffv1"}, {SIGHUP});
    ASSERT_TRUE(e2e::WaitUntilWriting(pid, dir_));
    kill(pid, SIGHUP);
    // A status of 0, and not 128 + SIGHUP = 129, shows that the host left the ignored signal
    // ignored instead of installing a handler of its own over it.
    EXPECT_EQ(e2e::WaitHost(pid), 0);
    // Every frame was written, so the hangup did not cut the output short either.
    EXPECT_EQ(e2e::DecodeFile(out).frames.size(), 100u);
}

TEST_F(BadInputTest, SubtitlePathsThatAreNotRegularFilesAreRefused) {
    // Reading any of them would never end: a pipe waits for a writer,
    // /dev/zero has no end, a directory is no text.
    const std::string fifo = dir_ + "/pipe.srt";
    // Nobody opens the pipe for writing, so a plain open for reading would block. A host that got
    // this wrong would hang here and not fail.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir_ + "/zero.srt";
    // The name ends in .srt but leads to a device, so the check has to look at what the link
    // points to.
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string folder = dir_ + "/folder.srt";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string out = dir_ + "/out.mkv";
    struct Case {
        std::string path;
        const char* kind;
    } cases[] = {
        {fifo, "is a named pipe"}, {zero, "is a character device"}, {folder, "is a directory"}};
    for (const Case& c : cases) {
        // Each path goes through each of the three commands that read subtitles, nine runs in all.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"cues", c.path},
              std::vector<std::string>{"burn", clip_, c.path, out},
              std::vector<std::string>{"preview", clip_, c.path, "--at", "0", dir_ + "/p.png"}}) {
            const std::string label = ::testing::PrintToString(args);
            e2e::RunResult run = e2e::RunHost(args);
            EXPECT_EQ(run.status, 1) << label;
            EXPECT_NE(run.err.find(c.path + ": " + c.kind), std::string::npos) << label << "\n"
                                                                               << run.err;
        }
    }
    // Neither out.mkv nor p.png may appear.
    ExpectOnly({"clip.mkv", "pipe.srt", "zero.srt", "folder.srt"});
    // TearDown's unlink removes the pipe and the link, but not a directory.
    rmdir(folder.c_str());
}

// The size is checked before a byte is read: a terabyte (sparse) is
// refused at once, where reading it would not end in the test's time.
TEST_F(BadInputTest, AHugeSubtitleFileIsRefusedUnread) {
    const std::string huge = dir_ + "/huge.srt";
    e2e::WriteFile(huge, "1\n00:00:00,000 --> 00:00:01,000\nx\n");
    // Extends the file to 2^40 bytes with a hole that takes up no disk space. That is 4096 times
    // the cap of 2^28 bytes. The start is still a valid cue, so the size alone is the reason to
    // refuse it.
    ASSERT_EQ(truncate(huge.c_str(), 1LL << 40), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cues", huge},
          std::vector<std::string>{"burn", clip_, huge, dir_ + "/out.mkv"}}) {
        e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find(huge + ": more than 256 MiB"), std::string::npos) << run.err;
    }
    ExpectOnly({"clip.mkv", "huge.srt"});
}

// A playlist or a list of files as SUBTITLES would have the reader open
// whatever it names, by absolute or ../ path: it is refused, and nothing it
// names is read or drawn.
TEST_F(BadInputTest, PlaylistsAndFileListsAreRefusedUnfollowed) {
    // The text to look for: if a list were followed, SECRET would show up in what the cues command
    // prints.
    e2e::WriteFile(dir_ + "/secret.srt", "1\n00:00:00,000 --> 00:00:05,000\nSECRET TEXT\n");
    e2e::WriteFile(dir_ + "/secret.vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:05.000\nSECRET VTT\n");
    // A Matroska file with the same cue, since a playlist may name a media file as well as a text
    // file.
    ASSERT_EQ(e2e::RunProgram({"ffmpeg", "-loglevel", "error", "-i", dir_ + "/secret.srt", "-c:s",
                               "srt", "-y", dir_ + "/secret.mkv"})
                  .status,
              0);
    // Goes up from the directory and back into it: for a dir_ ending in /abc this gives "../abc/".
    const std::string back = "../" + dir_.substr(dir_.rfind('/') + 1) + "/";
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:5\n#EXTINF:5,\n";
    // The first playlist names its entry by a path through "..", the second by an absolute path
    // and the file list by a plain name beside it, so the three ways to refer to another file are
    // covered.
    e2e::WriteFile(dir_ + "/vtt.m3u8", playlist + back + "secret.vtt\n#EXT-X-ENDLIST\n");
    e2e::WriteFile(dir_ + "/mkv.m3u8", playlist + dir_ + "/secret.mkv\n#EXT-X-ENDLIST\n");
    e2e::WriteFile(dir_ + "/list.ffconcat", "ffconcat version 1.0\nfile 'secret.srt'\n");
    const std::string out = dir_ + "/out.mkv";
    for (const char* list : {"vtt.m3u8", "mkv.m3u8", "list.ffconcat"}) {
        const std::string path = dir_ + "/" + list;
        // With --track as well as without, since asking for a track must not open a way around the
        // refusal.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"cues", path},
              std::vector<std::string>{"cues", path, "--track", "0"},
              std::vector<std::string>{"burn", clip_, path, out},
              std::vector<std::string>{"burn", clip_, path, out, "--track", "0"}}) {
            const std::string label = ::testing::PrintToString(args);
            const e2e::RunResult run = e2e::RunHost(args);
            EXPECT_EQ(run.status, 1) << label << "\n" << run.err;
            // The message must name the file that was given and also say why it was refused.
            EXPECT_NE(run.err.find(path + ": "), std::string::npos) << label << "\n" << run.err;
            EXPECT_NE(run.err.find("it is a playlist or list of other files"), std::string::npos)
                << label << "\n"
                << run.err;
            // The cues command prints the text it read to the standard output, so this is where
            // followed content would be seen.
            EXPECT_EQ(run.out.find("SECRET"), std::string::npos) << label;
            EXPECT_FALSE(e2e::Exists(out)) << label;
        }
    }
}

// INPUT is a local path whatever colons it holds; a URL is read only with
// --allow-network.
TEST_F(BadInputTest, InputNamesAreLocalPathsUnlessTheNetworkIsAllowed) {
    // clip_ names nothing from here on; the clip is reached by its new name.
    ASSERT_EQ(rename(clip_.c_str(), (dir_ + "/http:clip.mkv").c_str()), 0);
    {
        // The name must be given relative to its folder, since an absolute path would not begin
        // with "http:". The block ends the stay in dir_ before the URL is tried.
        WorkingDirectory here(dir_);
        const e2e::RunResult run = e2e::RunHost(
            {"burn", "http:clip.mkv", srt_, "out.mkv", "--encoder", "ffv1", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(e2e::DecodeFile("out.mkv").frames.size(), 10u);
    }
    const e2e::RunResult url =
        e2e::RunHost({"burn", "http://127.0.0.1:9/clip.mkv", srt_, dir_ + "/url.mkv"});
    // The status alone would not do, as a failed connection could end the run too; the message
    // shows that the option was missing.
    EXPECT_EQ(url.status, 1);
    EXPECT_NE(url.err.find("a URL is read only with --allow-network"), std::string::npos)
        << url.err;
    // The refused URL left no url.mkv.
    ExpectOnly({"http:clip.mkv", "out.mkv"});
}

// The standard input has a subtitle file's caps: an endless stream is
// refused once it passes 256 MiB (without the cap this never ends), and
// SubRip with more lines than the reader takes is refused before it is
// parsed.
TEST_F(BadInputTest, TheStandardInputHasTheCapsOfASubtitleFile) {
    // Four lines a cue, counting the blank one: 6000 cues make 24000 lines, the number the message
    // has to give, against a limit of 20000.
    std::string many;
    for (int i = 0; i < 6000; ++i)
        many += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\nline\n\n";
    e2e::WriteFile(dir_ + "/many.srt", many);
    const std::string host = testpaths::HostPath();
    // One valid cue header and then text without end. Once the host exits, yes is stopped by the
    // broken pipe, so the shell can finish.
    const std::string endless = "(printf '1\\n00:00:00,000 --> 00:00:01,000\\n'; yes 'text') | ";
    // The directory is passed as an argument and quoted in the script, so a space in its path does
    // no harm.
    const std::string manyLines = "cat \"$2\"/many.srt | ";
    struct Case {
        std::string feed;
        std::string command;
        std::string message;
    } cases[] = {
        {endless, "cues -", "-: more than 256 MiB, too large for a subtitle file"},
        {endless, "burn \"$2\"/clip.mkv - \"$2\"/out.mkv",
         "-: more than 256 MiB, too large for a subtitle file"},
        {manyLines, "cues -", "-: rejected by the reader: 24000 lines, more than the 20000"},
        {manyLines, "burn \"$2\"/clip.mkv - \"$2\"/out.mkv",
         "-: rejected by the reader: 24000 lines, more than the 20000"},
    };
    for (const Case& c : cases) {
        const std::string label = c.feed + c.command;
        // After the script, "sh" becomes $0, the host's path $1 and the directory $2. A pipeline's
        // status is that of its last command, so run.status is the host's and not that of the
        // feed.
        const e2e::RunResult run =
            e2e::RunProgram({"sh", "-c", c.feed + "\"$1\" " + c.command, "sh", host, dir_});
        EXPECT_EQ(run.status, 1) << label << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << label << "\n" << run.err;
        ExpectOnly({"clip.mkv", "many.srt"});
    }
}

// Every bad value is tried with burn and with preview, and after each run the directory must hold
// nothing but the clip.
TEST_F(BadInputTest, PluginValuesAreCheckedBeforeAnythingIsWritten) {
    const std::string out = dir_ + "/out.mkv";
    const std::string picture = dir_ + "/out.png";
    // Two rows test -alpha above its limit of 100: 300 checks the range in the message, 101 is the
    // first value too large and checks that the message quotes it. The limit of 120 rows for -fy
    // and -fh is the height of the test clip.
    struct Case {
        std::vector<std::string> values;
        std::string message;
    } cases[] = {
        {{"-fh", "abc"}, "-fh wants a whole number from 4 to the frame's height (font height)"},
        {{"-alpha", "300"}, "-alpha wants a whole number from 0 to 100"},
        {{"-alpha", "101"}, "not '101'"},
        {{"-fr", "300"}, "-fr wants a whole number from 0 to 255 (text colour, red)"},
        {{"-lb", "-1"}, "-lb wants a whole number from 0 to 255"},
        {{"-lwidth", "999"}, "-lwidth wants a whole number from 0 to 50"},
        {{"-fy", "5000"}, "-fy wants a whole number from 1 to 120"},
        {{"-fh", "500"}, "the frame is 120 rows high"},
        {{"-fw", "bold"}, "-fw wants a whole number from 0 to 1000 (font weight: 400 regular"},
        {{"-italic", "yes"}, "-italic wants a whole number from 0 to 1"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"burn", "preview"}) {
            std::vector<std::string> args = {command, clip_, srt_};
            const bool preview = std::string(command) == "preview";
            // Without --at, preview would fail for that reason before the value under test
            // mattered.
            if (preview) args.insert(args.end(), {"--at", "0"});
            args.push_back(preview ? picture : out);
            // The values go after the file names, where the host must still take them as options.
            args.insert(args.end(), c.values.begin(), c.values.end());
            const std::string label = ::testing::PrintToString(args);
            e2e::RunResult run = e2e::RunHost(args);
            EXPECT_EQ(run.status, 2) << label;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << label << "\n" << run.err;
            ExpectOnly({"clip.mkv"});
        }
    }
}

// A missing font does not fail the run: the status is 0 and the standard error names both the font
// asked for and its replacement.
TEST_F(BadInputTest, AFontThatIsNotInstalledIsAWarning) {
    const std::string out = dir_ + "/out.mkv";
    e2e::RunResult run =
        e2e::RunHost({"burn", clip_, srt_, out, "--encoder", "ffv1", "-fn", "No Such Face"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The text stops at the quote before the replacement's name, because that name depends on the
    // fonts of the machine.
    EXPECT_NE(run.err.find("warning: font 'No Such Face' is not installed; '"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("' is used instead"), std::string::npos) << run.err;
}

TEST_F(BadInputTest, WritesThatFailAreFailures) {
    // /dev/full takes nothing: every write ends in "No space left". A
    // picture is named by its extension, so it goes through a link.
    const std::string fullPicture = dir_ + "/full.png";
    // Opening the link succeeds and writing through it fails, so the error comes from the write.
    ASSERT_EQ(symlink("/dev/full", fullPicture.c_str()), 0);
    // stdoutPath is where the host's standard output goes. It is empty for the commands that are
    // given /dev/full as their output file instead.
    struct Case {
        std::vector<std::string> args;
        std::string stdoutPath;
    } cases[] = {
        {{"cues", srt_}, "/dev/full"},
        {{"cues", srt_, "--at", "1000"}, "/dev/full"},
        {{"--help"}, "/dev/full"},
        {{"burn", "--help"}, "/dev/full"},
        {{"burn", clip_, srt_, "/dev/full", "--format", "matroska", "--encoder", "ffv1"}, ""},
        {{"preview", clip_, srt_, "--at", "0", fullPicture}, ""},
    };
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.args);
        // Short output such as the help text can sit in a buffer until it is flushed, so the host
        // sees the failure only if it checks the flush too.
        e2e::RunResult run = e2e::RunHost(c.args, c.stdoutPath);
        EXPECT_EQ(run.status, 1) << label;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << label << "\n"
                                                                              << run.err;
    }
}

TEST_F(BadInputTest, NamesThatBeginWithADashFollowTheDoubleDash) {
    const std::string input = dir_ + "/-clip.mkv";
    // clip_ is gone after this; the test uses the new name.
    ASSERT_EQ(rename(clip_.c_str(), input.c_str()), 0);
    const std::string subtitles = dir_ + "/-cue.srt";
    e2e::WriteFile(subtitles, e2e::ReadFile(srt_));
    // Such names are relative ones, as typed in the folder that holds them.
    const WorkingDirectory inDir(dir_);
    // The options come before the double dash, since everything after it is taken as a file name
    // even if it begins with a dash.
    e2e::RunResult burn = e2e::RunHost(
        {"burn", "--encoder", "ffv1", "-fh", "20", "--", "-clip.mkv", "-cue.srt", "-out.mkv"});
    EXPECT_EQ(burn.status, 0) << burn.err;
    // The full path does not begin with a dash, so it cannot be mistaken for an option.
    EXPECT_EQ(e2e::DecodeFile(dir_ + "/-out.mkv").frames.size(), 10u);
    e2e::RunResult cues = e2e::RunHost({"cues", "--", "-cue.srt"});
    EXPECT_EQ(cues.status, 0) << cues.err;
    // rfind with position 0 looks at the start only, so this asks whether the output begins with
    // that line.
    EXPECT_EQ(cues.out.rfind("format=1 utf16=0 loaded=1\n", 0), 0u) << cues.out;
    // The dashed name stands first, last or alone. In the second command in.mkv does not exist
    // either, yet the message has to be about the dash.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"burn", "-clip.mkv", "-cue.srt", "out.mkv"},
          std::vector<std::string>{"burn", "in.mkv", "cue.srt", "-out.mkv"},
          std::vector<std::string>{"cues", "-cue.srt"}}) {
        e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("a file name that begins with '-' goes after '--'"),
                  std::string::npos)
            << run.err;
    }
    // The help must show the form with the double dash, or users could not find it.
    for (const char* command : {"burn", "preview", "demo"}) {
        e2e::RunResult help = e2e::RunHost({command, "--help"});
        EXPECT_NE(help.out.find(" -- -"), std::string::npos) << command;
    }
}

TEST_F(BadInputTest, AnInputThatEndsEarlyIsBurntWithAWarning) {
    // A clip cut in half, as a download that stopped: its header still
    // announces 50 frames.
    const std::string whole = dir_ + "/whole.mkv";
    e2e::MakeClip(whole, 160, 120, 50, false);
    const std::string bytes = e2e::ReadFile(whole);
    const std::string cut = dir_ + "/cut.mkv";
    // Half of the bytes keeps the header with its full length, while the later frames are missing.
    e2e::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
    e2e::RunResult run =
        e2e::RunHost({"burn", cut, srt_, dir_ + "/out.mkv", "--encoder", "ffv1", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The count is taken from the output itself and then compared with the number in the warning,
    // so the warning has to be exact about what was written.
    const size_t burnt = e2e::DecodeFile(dir_ + "/out.mkv").frames.size();
    // Well under the 50 announced, which shows that the cut really took frames away; the margin
    // allows for frames of unequal size.
    EXPECT_LT(burnt, 40u);
    EXPECT_NE(run.err.find("warning: '" + cut + "' ended early"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::to_string(burnt) + " of about 50 frames burnt"), std::string::npos)
        << run.err;
    // MPEG-TS announces no length: the broken packet at the cut tells (a
    // download stops at any byte, seldom at a packet's end).
    const std::string wholeTs = dir_ + "/whole.ts";
    e2e::MakeClip(wholeTs, 160, 120, 50, false, "libx264", "ultrafast");
    const std::string ts = e2e::ReadFile(wholeTs);
    const std::string cutTs = dir_ + "/cut.ts";
    // Packets are 188 bytes, so half the file ends at a packet's end or 94 bytes into one. Adding
    // 61 puts the cut 61 or 155 bytes into a packet, never at its end.
    e2e::WriteFile(cutTs, ts.substr(0, ts.size() / 2 + 61));
    run = e2e::RunHost({"burn", cutTs, srt_, dir_ + "/out.mkv", "--encoder", "ffv1", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: '" + cutTs + "' ended early"), std::string::npos) << run.err;
    // Neither a whole clip nor one whose sound goes on after the picture.
    const std::string longSound = dir_ + "/long-sound.mkv";
    // One second of picture and four of sound: the file is longer than its last frame, which must
    // not be taken for an early end.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i testsrc2=size=160x120:rate=25:"
                           "duration=1 -f lavfi -i sine=duration=4 -c:v ffv1 -c:a flac -y " +
                           longSound)
                              .c_str()),
              0);
    // The warning must not appear for complete files. Under --quiet nothing else is printed, so
    // the standard error has to be empty.
    for (const std::string& input : {whole, wholeTs, longSound}) {
        run =
            e2e::RunHost({"burn", input, srt_, dir_ + "/out.mkv", "--encoder", "ffv1", "--quiet"});
        EXPECT_EQ(run.status, 0) << input;
        EXPECT_EQ(run.err, "") << input;
    }
}

// The output fails while frames are still being decoded and drawn: every
// way of running the stages stops, reports the cause and leaves nothing.
TEST_F(BadInputTest, AWriteFailureMidwayStopsEveryStage) {
    // Ten seconds: the container writes its first cluster after five.
    std::string large = dir_ + "/large.mkv";
    // 250 larger frames give the decoding and drawing stages work still to do when the first write
    // fails.
    e2e::MakeClip(large, 320, 240, 250, true);
    // Runs the stages in turn with 1, on threads of their own with 0, and with a set number of 3.
    // A stage that kept waiting for another after the failure would make the run hang.
    for (const char* threads : {"1", "0", "3"}) {
        SCOPED_TRACE(std::string("--plugin-threads ") + threads);
        e2e::RunResult run = e2e::RunHost({"burn", large, srt_, "/dev/full", "--encoder", "ffv1",
                                           "--format", "matroska", "--plugin-threads", threads});
        EXPECT_EQ(run.status, 1) << run.err;
        // The message has to carry the path and the system's reason, even if the failure was met
        // on another thread than the one that reports it.
        EXPECT_NE(run.err.find("cannot write '/dev/full': No space left on device"),
                  std::string::npos)
            << run.err;
        ExpectOnly({"clip.mkv", "large.mkv"});
    }
}

}  // namespace
