// --report and --skip-existing: every run leaves one JSON report that says
// what happened and why, whether it burnt, skipped or failed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "host/pipeline/burn_report.h"
#include "support/test_paths.h"

namespace {

using Report = std::map<std::string, std::string>;

// The report's fields, each as JSON text; python's parser checks that the
// file is one valid JSON object.
Report ReadReport(const std::string& path) {
    // json.dumps keeps a value's JSON form, so a string comes back with its quotes and a number
    // without: an outcome reads "\"done\"", a frame count "25". The tests compare against these
    // forms.
    e2e::RunResult run = e2e::RunProgram(
        {"python3", "-c",
         "import json, sys\n"
         "report = json.load(open(sys.argv[1], encoding='utf-8'))\n"
         "assert isinstance(report, dict)\n"
         "for key, value in report.items(): print(key + '\\t' + json.dumps(value))\n",
         path});
    // A missing or malformed report is recorded here but does not stop the test: the map stays
    // short, and the caller's lookups then give empty strings.
    EXPECT_EQ(run.status, 0) << path << ": " << run.err;
    Report report;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        // json.dumps escapes tabs and line breaks inside a value, so each field takes exactly one
        // line and its first tab is the separator.
        size_t tab = line.find('\t');
        if (tab != std::string::npos) report[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return report;
}

// Gives each test a temporary directory of its own with a clip of 25 frames (one second) in it.
// The SubRip fixture is used where it stands in the source tree, so a test that puts the subtitles
// at risk has to work on a copy.
class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        clip_ = Path("clip.mkv");
        e2e::MakeClip(clip_, 160, 120, 25, true);
        srt_ = testpaths::Fixture("host/cue.srt");
    }
    // unlink removes files, pipes, sockets and links (never a link's target), but no directories,
    // and rmdir takes only an empty one. A test that makes a subdirectory therefore has to empty
    // and remove it itself, or the temporary directory stays behind.
    void TearDown() override {
        for (const std::string& name : e2e::ListDirectory(dir_)) unlink(Path(name).c_str());
        rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Sorted, so that a test can compare the whole directory with a literal list and notice a
    // stray file as well as a missing one.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names = e2e::ListDirectory(dir_);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string dir_, clip_, srt_;
};

TEST_F(ReportTest, EveryOutcomeIsReportedWithItsReason) {
    // Loads as SubRip but holds no entry: with --allow-empty a warning.
    std::string empty = Path("empty.srt");
    // A number and a time line with no text after them.
    e2e::WriteFile(empty, "1\n00:00:10,000 --> 00:00:11,000\n\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* outcome;
        const char* reason;  // a part of it
        // Compared as JSON text, hence a string. In the segment row, 0.2 s from 0.4 s at 25 fps is
        // frames 10 to 14, so 5.
        const char* frames;
        bool outputWritten;
        const char* encoder;  // the one used, or the one asked for when none ran
    } cases[] = {
        {"burnt",
         {"burn", clip_, srt_, Path("out.mkv"), "--encoder", "ffv1"},
         0,
         "done",
         "burnt",
         "25",
         true,
         "ffv1"},
        {"segment",
         {"burn", clip_, srt_, Path("out.mkv"), "--encoder", "ffv1", "--start", "0.4", "--duration",
          "0.2"},
         0,
         "done",
         "burnt",
         "5",
         true,
         "ffv1"},
        {"missing input",
         {"burn", Path("nothing.mkv"), srt_, Path("out.mkv")},
         1,
         "failed",
         "nothing.mkv",
         "0",
         false,
         ""},
        {"bad subtitles",
         {"burn", clip_, Path("nothing.srt"), Path("out.mkv")},
         1,
         "failed",
         "nothing.srt",
         "0",
         false,
         ""},
        {"unknown encoder",
         {"burn", clip_, srt_, Path("out.mkv"), "--encoder", "nope"},
         2,
         "usage",
         "unknown video encoder",
         "0",
         false,
         "nope"},
        {"mistyped",
         {"burn", clip_, srt_, Path("out.mkv"), "--bogus"},
         2,
         "usage",
         "--bogus",
         "0",
         false,
         ""},
        {"default encoder",
         {"burn", clip_, srt_, Path("out.mkv")},
         0,
         "done",
         "burnt",
         "25",
         true,
         "libx264"},
        {"nothing to draw",
         {"burn", clip_, empty, Path("out.mkv"), "--encoder", "ffv1", "--allow-empty"},
         0,
         "done",
         "burnt",
         "25",
         true,
         "ffv1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row writes to the same name; an output left by the row before would pass for one
        // that a failing run wrote. The old report does stay, so each run also has to replace it:
        // neighbouring rows differ in at least one checked field, which shows up a stale one.
        unlink(Path("out.mkv").c_str());
        std::vector<std::string> args = c.args;
        // Appended after the row's own arguments, so in the "mistyped" row --bogus comes before
        // --report. The report is still expected there, which means that the parser's first error
        // must not keep the report's name from being found.
        args.insert(args.end(), {"--report", Path("report.json"), "--quiet"});
        e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(e2e::Exists(Path("out.mkv")), c.outputWritten);
        Report report = ReadReport(Path("report.json"));
        // A number in the JSON, so it is compared without quotes, unlike the outcome below.
        EXPECT_EQ(report["exit_status"], std::to_string(c.status));
        EXPECT_EQ(report["outcome"], std::string("\"") + c.outcome + "\"");
        EXPECT_NE(report["reason"].find(c.reason), std::string::npos) << report["reason"];
        EXPECT_EQ(report["frames"], c.frames);
        EXPECT_EQ(report["encoder"], std::string("\"") + c.encoder + "\"");
        // Only presence is checked: a run that failed before it knew its span or frame rate must
        // still write these fields, so that a reader of reports can count on them.
        for (const char* field : {"input", "subtitles", "output", "span", "duration", "seconds",
                                  "fps", "encoder", "notes", "warnings"})
            EXPECT_EQ(report.count(field), 1u) << field;
    }
    // The last run warned that nothing of the file is drawn; the report
    // says so.
    Report report = ReadReport(Path("report.json"));
    // These checks read the report that the loop left last, so the "nothing to draw" row has to
    // stay at the end of the table.
    EXPECT_NE(report["warnings"].find("empty.srt"), std::string::npos) << report["warnings"];
    // --quiet prints no notes, but the report keeps them, the encoding too.
    EXPECT_NE(report["notes"].find("subtitles read as UTF-8"), std::string::npos)
        << report["notes"];
    // After all rows, the failing ones included, no temporary file of an output or a report may be
    // left.
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"clip.mkv", "empty.srt", "out.mkv", "report.json"}));
}

TEST_F(ReportTest, SkipExistingLeavesFinishedOutputsAndBurnsTheRest) {
    std::string out = Path("out.mkv");
    std::vector<std::string> args = {"burn",
                                     clip_,
                                     srt_,
                                     out,
                                     "--encoder",
                                     "ffv1",
                                     "--report",
                                     Path("report.json"),
                                     "--skip-existing",
                                     "--quiet"};
    // With no output there yet, --skip-existing has nothing to skip and the clip is burnt.
    e2e::RunResult run = e2e::RunHost(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadReport(Path("report.json"))["outcome"], "\"done\"");

    // A finished output stays as it is, byte for byte.
    e2e::WriteFile(out, "finished earlier");
    run = e2e::RunHost(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(e2e::ReadFile(out), "finished earlier");
    Report report = ReadReport(Path("report.json"));
    EXPECT_EQ(report["outcome"], "\"skipped\"");
    EXPECT_NE(report["reason"].find("exists"), std::string::npos) << report["reason"];

    // What a killed run leaves is its temporary file, never the output: the
    // rerun burns it.
    unlink(out.c_str());
    // The name is the output's with a dot before it and a suffix after it. Since out.mkv itself is
    // gone, this file alone must not count as an existing output.
    e2e::WriteFile(Path(".out.mkv.a1b2c3"), "half a file");
    run = e2e::RunHost(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadReport(Path("report.json"))["outcome"], "\"done\"");
    // All 25 frames of the clip decode, so the output was burnt anew and not made from the half
    // file.
    EXPECT_EQ(e2e::DecodeFile(out).frames.size(), 25u);
}

// A report named like a file of its own run would replace it, the input
// video included: refused before anything is read or written.
TEST_F(ReportTest, AReportNeverReplacesAFileOfItsRun) {
    // A copy, because a run that did write its report over the subtitles would otherwise destroy
    // the fixture that other tests read.
    const std::string srt = Path("cue.srt");
    e2e::WriteFile(srt, e2e::ReadFile(srt_));
    const std::string clipBytes = e2e::ReadFile(clip_);
    const std::string srtBytes = e2e::ReadFile(srt);
    const std::string out = Path("out.mkv");
    const std::string link = Path("link.json");
    const struct {
        const char* name;
        std::vector<std::string> report;  // the arguments that name the report
        // Whether out.mkv is there before the run. When it is not, the clash has to be seen from
        // the names alone, as there is no file yet to compare with.
        bool outputExists;
        // A relative target is resolved from the directory of the link, so "out.mkv" means the
        // output beside it.
        std::string linkTarget;  // link.json is made a link to it, when given
    } cases[] = {
        {"the output", {"--report", out}, false, ""},
        {"the output, named another way", {"--report", dir_ + "/./out.mkv"}, false, ""},
        {"the output as it stands", {"--report", out}, true, ""},
        {"the input", {"--report", clip_}, false, ""},
        {"the subtitles", {"--report=" + srt}, false, ""},
        {"a link to the output's name", {"--report", link}, false, "out.mkv"},
        {"a link to a link to the output's name", {"--report", link}, false, "chain.json"},
        {"a link to the input", {"--report", link}, false, clip_},
    };
    // The second hop of the chain row: link.json leads to chain.json, which leads to out.mkv. The
    // output does not exist in that row, so both links have to be followed although the last one
    // dangles.
    ASSERT_EQ(symlink(out.c_str(), Path("chain.json").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(out.c_str());
        // symlink fails when the name is taken, so the link of the row before has to go first.
        // This removes the link and leaves what it points to.
        unlink(link.c_str());
        if (!c.linkTarget.empty()) {
            ASSERT_EQ(symlink(c.linkTarget.c_str(), link.c_str()), 0);
        }
        if (c.outputExists) e2e::WriteFile(out, "finished earlier");
        std::vector<std::string> args = {"burn", clip_, srt, out, "--encoder", "ffv1", "--quiet"};
        args.insert(args.end(), c.report.begin(), c.report.end());
        e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("choose another report name"), std::string::npos) << run.err;
        // Compared inside EXPECT_TRUE, so that a mismatch does not print the bytes of a whole
        // video.
        EXPECT_TRUE(e2e::ReadFile(clip_) == clipBytes);
        EXPECT_EQ(e2e::ReadFile(srt), srtBytes);
        if (c.outputExists)
            EXPECT_EQ(e2e::ReadFile(out), "finished earlier");
        else
            EXPECT_FALSE(e2e::Exists(out));
        // clip.mkv, cue.srt and chain.json make 3, an output that was there before makes 4, and
        // link.json adds one: a link row expects 3 + 1 = 4. Anything more is a report or a
        // temporary file that the refused run left.
        EXPECT_EQ(Listing().size(), (c.outputExists ? 4u : 3u) + !c.linkTarget.empty());
    }
}

TEST_F(ReportTest, AReportThatCannotBeWrittenFailsTheRunBeforeItBurns) {
    // An existing directory under the report's name: it cannot be written as a file, with or
    // without the slash at its end.
    ASSERT_EQ(mkdir(Path("reports").c_str(), 0755), 0);
    const struct {
        std::string report;
        const char* said;
    } cases[] = {
        {Path("no/such/dir/report.json"), "cannot write the report"},
        {Path("reports"), "cannot write the report"},
        {Path("reports/"), "is not a file name"},
        {"", "is not a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        e2e::RunResult run = e2e::RunHost({"burn", clip_, srt_, Path("out.mkv"), "--encoder",
                                           "ffv1", "--quiet", "--report", c.report});
        // Status 1, not the 2 that a report clashing with a file of its run gets.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(e2e::Exists(Path("out.mkv")));
    }
    // Two rows name this directory; neither may leave a report or a temporary file inside it.
    EXPECT_TRUE(e2e::ListDirectory(Path("reports")).empty());
    // TearDown only unlinks, so the directory has to be removed here.
    rmdir(Path("reports").c_str());
}

// A report path that is not a plain file is written where it stands or
// refused, never replaced by a file of its own: a pipe is written, a link
// keeps pointing where it did (to a device, to a descriptor, to a file,
// which then holds the report), and a socket is refused before the burn.
TEST_F(ReportTest, AReportPathThatIsNotAFileIsNeverReplaced) {
    ASSERT_EQ(mkdir(Path("reports").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/null", Path("null.json").c_str()), 0);
    // /proc/self is resolved by the process that opens it, so in the host this is the host's own
    // standard output, not the test's.
    ASSERT_EQ(symlink("/proc/self/fd/1", Path("stdout.json").c_str()), 0);
    // The target does not exist yet, so the host has to create the file at the far end of the
    // link.
    ASSERT_EQ(symlink("reports/real.json", Path("link.json").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("pipe.json").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array and snprintf cuts what does not fit, so the temporary
    // directory's path must be short enough for the whole name; the lstat near the end looks for
    // the uncut one.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("socket.json").c_str());
    // bind is what creates the socket's entry in the directory; nothing needs to listen on it.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string out = Path("out.mkv");
    // Burns with the named report after removing the output of the burn before. RunHost's second
    // argument names the file that receives the host's standard output, where the stdout.json case
    // finds its report.
    const auto burn = [&](const std::string& report) {
        unlink(out.c_str());
        return e2e::RunHost(
            {"burn", clip_, srt_, out, "--encoder", "ffv1", "--quiet", "--report", Path(report)},
            Path("captured.txt"));
    };
    // Returns an empty string when the name is no longer a link, so a link replaced by a plain
    // file shows up as a wrong target. readlink writes no terminating zero: the zeroed buffer and
    // the byte held back supply it.
    const auto linkTarget = [&](const std::string& name) {
        char target[256] = {};
        return readlink(Path(name).c_str(), target, sizeof target - 1) > 0 ? std::string(target)
                                                                           : std::string();
    };

    EXPECT_EQ(burn("null.json").status, 0);
    EXPECT_EQ(linkTarget("null.json"), "/dev/null");

    EXPECT_EQ(burn("stdout.json").status, 0);
    EXPECT_EQ(linkTarget("stdout.json"), "/proc/self/fd/1");
    EXPECT_NE(e2e::ReadFile(Path("captured.txt")).find("\"outcome\": \"done\""), std::string::npos);

    EXPECT_EQ(burn("link.json").status, 0);
    EXPECT_EQ(linkTarget("link.json"), "reports/real.json");
    // The report arrived at the target while the link stayed a link.
    EXPECT_EQ(ReadReport(Path("reports/real.json"))["outcome"], "\"done\"");

    std::string piped;
    // Opening a pipe to read waits until someone opens it to write, and the other way round, so
    // the reader needs its own thread beside the burn. It ends when the host closes the pipe, and
    // only after join may piped be looked at.
    std::thread reader([&] { piped = e2e::ReadFile(Path("pipe.json")); });
    EXPECT_EQ(burn("pipe.json").status, 0);
    reader.join();
    EXPECT_NE(piped.find("\"outcome\": \"done\""), std::string::npos) << piped;
    struct stat st;
    // lstat looks at the name itself without following a link, so it tells whether the pipe is
    // still what stands there.
    ASSERT_EQ(lstat(Path("pipe.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const e2e::RunResult refused = burn("socket.json");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("is a socket"), std::string::npos) << refused.err;
    EXPECT_FALSE(e2e::Exists(out));
    ASSERT_EQ(lstat(Path("socket.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Closing the descriptor leaves the socket's name in the directory; TearDown unlinks it.
    close(sock);
    unlink(Path("reports/real.json").c_str());
    rmdir(Path("reports").c_str());
}

// The report is written before the output is put in place: when it cannot
// be written, the run fails and the output the user had stays.
TEST_F(ReportTest, AReportThatCannotBeWrittenKeepsTheOldOutput) {
    // /dev/full can be opened, but every write to it fails for lack of space. The failure thus
    // comes when the report's bytes are written, which a mere check that the path opens would not
    // foresee.
    ASSERT_EQ(symlink("/dev/full", Path("full.json").c_str()), 0);
    const std::string out = Path("out.mkv");
    e2e::WriteFile(out, "what the user had");
    // --force allows the old output to be replaced, so its survival shows that the failed report
    // stopped the run before that step.
    const e2e::RunResult run = e2e::RunHost({"burn", clip_, srt_, out, "--encoder", "ffv1",
                                             "--quiet", "--force", "--report", Path("full.json")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write the report"), std::string::npos) << run.err;
    EXPECT_EQ(e2e::ReadFile(out), "what the user had");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"clip.mkv", "full.json", "out.mkv"}));
}

// --skip-existing leaves an output that is a finished video, whatever
// report there is, and burns again one that a crash or another program
// left empty or unreadable.
TEST_F(ReportTest, SkipExistingBurnsAgainAnOutputThatIsNoVideo) {
    const std::string out = Path("out.mkv");
    const std::vector<std::string> args = {
        "burn", clip_, srt_, out, "--encoder", "ffv1", "--skip-existing", "--quiet"};
    // An empty file and 5000 bytes that no demuxer takes for a video.
    for (const std::string& left : {std::string(), std::string(5000, '\x5a')}) {
        SCOPED_TRACE(left.size());
        e2e::WriteFile(out, left);
        const e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << "the probe of what was left says nothing";
        EXPECT_EQ(e2e::DecodeFile(out).frames.size(), 25u);
    }
    std::vector<std::string> loud = args;
    // Takes off --quiet, which therefore has to stay the last of args; without it the run says on
    // standard error that it skipped.
    loud.pop_back();
    // The output is now the real video from the loop's last round. No run here asks for a report,
    // so the skip rests on the output alone.
    const e2e::RunResult skipped = e2e::RunHost(loud);
    EXPECT_EQ(skipped.status, 0);
    EXPECT_NE(skipped.err.find("skipped '" + out + "'"), std::string::npos) << skipped.err;
}

TEST_F(ReportTest, AnInterruptedRunIsReported) {
    std::string slow = Path("slow.mkv");
    // 250 larger frames at the veryslow preset keep the burn going long enough for the signal to
    // arrive in the middle of it.
    e2e::MakeClip(slow, 640, 480, 250, false);
    int pid = e2e::StartHost({"burn", slow, srt_, Path("out.mp4"), "--preset", "veryslow",
                              "--report", Path("report.json")});
    // The signal has to wait until the host is writing; sent earlier, it could end a process that
    // has not begun to burn and has nothing to report.
    ASSERT_TRUE(e2e::WaitUntilWriting(pid, dir_));
    kill(pid, SIGINT);
    // 128 + 2, the number of SIGINT.
    EXPECT_EQ(e2e::WaitHost(pid), 130);
    Report report = ReadReport(Path("report.json"));
    EXPECT_EQ(report["outcome"], "\"interrupted\"");
    EXPECT_EQ(report["exit_status"], "130");
    EXPECT_FALSE(e2e::Exists(Path("out.mp4")));
}

TEST(BurnReportJson, NamesThatAreNotTextStayValidJson) {
    struct Case {
        std::string name;
        std::string quoted;
    } cases[] = {
        {"plain.mkv", "\"plain.mkv\""},
        {"say \"hi\"\\now.mkv", "\"say \\\"hi\\\"\\\\now.mkv\""},
        {"tab\there\nline", "\"tab\\there\\nline\""},
        {"bell\x07", "\"bell\\u0007\""},
        {"caf\xc3\xa9.mkv", "\"caf\xc3\xa9.mkv\""},
        {"latin1 caf\xe9.mkv", "\"latin1 caf\\ufffd.mkv\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        BurnReport report;
        report.input = c.name;
        std::string json = report.ToJson();
        // The comma and line break after the value pin its end, so nothing extra can follow the
        // closing quote unnoticed.
        EXPECT_NE(json.find("\"input\": " + c.quoted + ",\n"), std::string::npos) << json;
    }
}

}  // namespace

namespace {

TEST(ExitStatuses, AreDocumentedInHelpAndReadme) {
    // Beginnings of the help's lines, spacing included, so realigning the table means changing
    // them here too.
    const std::vector<std::string> table = {"\nexit status:\n", "  0      done",
                                            "  1      bad input", "  2      bad usage",
                                            "  128+N  ended by signal N"};
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"burn", "--help"}}) {
        e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, 0);
        for (const std::string& line : table)
            EXPECT_NE(run.out.find(line), std::string::npos) << args[0] << ": " << line;
    }
    // The phrases are searched for as they stand, so each has to keep to a single line of the
    // README; one wrapped in the middle would not be found.
    std::string readme = e2e::ReadFile(std::string(SUBBURN_SOURCE_DIR) + "/README.md");
    for (const char* text : {"exit status is 0 when the run is done", "1 for bad input",
                             "2 for bad", "128+N when signal N"})
        EXPECT_NE(readme.find(text), std::string::npos) << text;
}

}  // namespace
