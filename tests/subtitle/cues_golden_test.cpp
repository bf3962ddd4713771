// The reader's view of each fixture, as `subburn cues` prints it, against
// the expected listing stored beside it (NAME.cues).

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/subtitles/subtitle_check.h"
#include "support/test_paths.h"

namespace {

// One finished run of the host. A status of -1 means that the pipe could not be opened or that the
// shell did not exit normally, for example because a signal ended it.
struct HostRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the built host with `args` (already shell-quoted) in `dir`.
HostRun RunHost(const std::string& dir, const std::string& args) {
    // Static, so all runs share one file. The shell's 2> truncates it each time, which leaves only
    // the latest run's messages in it.
    static const std::string errPath = testpaths::MakeTempDir() + "/stderr";
    // The cd lets args name files relative to dir, and messages then show the bare name. The
    // directory and the host path stand in single quotes, so neither may contain one. The
    // redirection applies to the host alone, not to a failing cd.
    const std::string command =
        "cd '" + dir + "' && '" + testpaths::HostPath() + "' cues " + args + " 2>'" + errPath + "'";
    HostRun run{-1, {}, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Appends by count rather than as a C string, so zero bytes in the output would survive.
    // Reading goes on until end of file before pclose, so that the host cannot block on a full
    // pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code; WEXITSTATUS has a meaning only after WIFEXITED
    // has said yes.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose has waited for the command, when its error output is complete.
    run.err = testpaths::ReadFile(errPath);
    return run;
}

// Finds the fixtures by their listings: "blocks.srt.cues" yields "blocks.srt". The size test keeps
// out a file called just ".cues", which would yield an empty name. A directory that can't be
// opened gives an empty list, and the order is whatever readdir returns.
std::vector<std::string> GoldenFixtures(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".cues") == 0)
                names.push_back(name.substr(0, name.size() - 5));
        }
        closedir(d);
    }
    return names;
}

TEST(CuesGoldenTest, EveryFixtureListsAsStored) {
    const std::string dir = testpaths::Fixture("subtitle");
    const std::vector<std::string> names = GoldenFixtures(dir);
    // Without this a wrong or unreadable fixture directory would pass, as the loop below would
    // compare nothing.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const HostRun run = RunHost(dir, "'" + name + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, testpaths::ReadFile(dir + "/" + name + ".cues"));
    }
}

TEST(CuesGoldenTest, AtPrintsTheLookupAnswer) {
    struct Case {
        const char* args;
        const char* answer;
    } cases[] = {
        {"blocks.srt --at 999", "null"},
        {"blocks.srt --at 1000", "Hello, <i>world</i>!\\nSecond line\\n"},
        {"blocks.srt --at 3500",
         "Hello, <i>world</i>!\\nSecond line\\nOverlaps {\\\\an8}the first\\n"},
        {"blocks.srt --at 5000", "Overlaps {\\\\an8}the first\\nOne millisecond only\\n"},
        {"blocks.srt --at 5001", "null"},
        {"blocks.srt --at -1", "null"},
        {"blocks.srt --at 0:00:01.000", "Hello, <i>world</i>!\\nSecond line\\n"},
        {"blocks.srt --at 0:00:00,999", "null"},
        {"blocks.srt --at 5.0", "Overlaps {\\\\an8}the first\\nOne millisecond only\\n"},
        {"blocks.srt --at 5000ms", "Overlaps {\\\\an8}the first\\nOne millisecond only\\n"},
        {"blocks.srt --at 5.001s", "null"},
        {"blocks.srt --drawn --at 999", "encoding=UTF-8\nnull"},
        {"blocks.srt --drawn --at 3500",
         "encoding=UTF-8\nHello, world!\\nSecond line\\nOverlaps the first\\n"},
        {"utf16.srt --drawn --at 2.5s",
         "encoding=UTF-16LE\n\u00c9t\u00e9 \u2014 caf\u00e9\\n\U0001F600 smile\\n"
         "\u65e5\u672c\u8a9e\\n"},
        {"odd_blocks.srt --at 11000", "In\\nthe year was over\\n--> arrow first is text\\n"},
        {"utf16.srt --at 2500",
         "\\u00c9t\\u00e9 \\u2014 caf\\u00e9\\n\\ud83d\\ude00 smile\\n"
         "\\u65e5\\u672c\\u8a9e\\n"},
    };
    const std::string dir = testpaths::Fixture("subtitle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const HostRun run = RunHost(dir, c.args);
        EXPECT_EQ(run.status, 0);
        // The first line is the header with the format and load state, which another test checks;
        // what follows it is the answer.
        const size_t firstLine = run.out.find('\n');
        ASSERT_NE(firstLine, std::string::npos);
        EXPECT_EQ(run.out.substr(firstLine + 1), std::string(c.answer) + "\n");
    }
}

// --shift and --fps-from/--fps-to list the times burn shows each cue at,
// and --at takes a time of the video.
TEST(CuesGoldenTest, TimingFixesMoveTheListedTimes) {
    // The rate is applied before the shift. With 25 to 50 and +1.5 s, the first cue's start 1000
    // becomes 1000 * 25 / 50 + 1500 = 2000 and its end 4000 becomes 3500. From 23.976 to 25, 1000
    // becomes 959.04 and is rounded up, so 959 still answers null and 960 is the first time with
    // text.
    struct Case {
        const char* args;
        int status;
        const char* out;  // after the first line
        const char* err;  // a part of the standard error
    } cases[] = {
        {"blocks.srt --shift -0.5", 0,
         "1\t500\t3500\tHello, <i>world</i>!\\nSecond line\\n\n"
         "2\t3000\t4500\tOverlaps {\\\\an8}the first\\n\n"
         "3\t4500\t4500\tOne millisecond only\\n\n",
         ""},
        {"blocks.srt --shift=+1.5 --fps-from 25 --fps-to 50", 0,
         "1\t2000\t3500\tHello, <i>world</i>!\\nSecond line\\n\n"
         "2\t3250\t4000\tOverlaps {\\\\an8}the first\\n\n"
         "3\t4000\t4000\tOne millisecond only\\n\n",
         ""},
        {"blocks.srt --shift 1s --at 1500", 0, "null\n", ""},
        {"blocks.srt --shift 1s --at 2000", 0, "Hello, <i>world</i>!\\nSecond line\\n\n", ""},
        {"blocks.srt --fps-from 23.976 --fps-to 25 --drawn --at 959", 0, "encoding=UTF-8\nnull\n",
         ""},
        {"blocks.srt --fps-from 23.976 --fps-to 25 --drawn --at 960", 0,
         "encoding=UTF-8\nHello, world!\\nSecond line\\n\n", ""},
        {"blocks.srt --fps-from 25", 2, "", "--fps-from and --fps-to go together"},
        {"blocks.srt --fps-from 25 --fps-to fast", 2, "", "--fps-to wants a frame rate"},
        {"blocks.srt --shift soon", 2, "", "'soon' is not a time"},
    };
    const std::string dir = testpaths::Fixture("subtitle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const HostRun run = RunHost(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty err is found at position 0 of any text, so the rows with "" leave the standard
        // error unchecked.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // A rejected command line is judged by its status and message alone; out is not compared
        // for it.
        if (c.status != 0) continue;
        const size_t firstLine = run.out.find('\n');
        ASSERT_NE(firstLine, std::string::npos);
        EXPECT_EQ(run.out.substr(firstLine + 1), c.out);
    }
}

TEST(CuesGoldenTest, ProblemsAreExplainedWithAFailingStatus) {
    const std::string dir = testpaths::MakeTempDir();
    // Binary mode keeps the bytes exact. The stream is a temporary, closed at the end of the
    // statement, so the file is complete before the host opens it.
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    };
    const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nx\n";
    write("movie.SRT", srt);
    // SRT text under an ASS name: the extension decides, in either case of letters, so the file
    // loads but has nothing to draw.
    write("movie.Ass", srt);
    write("notes.txt", srt);
    write("noext", srt);
    write("empty.srt", "");
    write("blocks.srt", "\n\n");
    // The three lines of srt and 20000 empty ones make the 20003 that the message reports.
    write("long.srt", srt + std::string(20000, '\n'));
    // A little-endian UTF-16 mark and 20001 newlines, one more than the reader accepts. The
    // explicit length 2 keeps the zero byte, at which a plain literal would be cut short.
    std::string longWide = "\xff\xfe";
    for (int i = 0; i < 20001; ++i) longWide += std::string("\n\0", 2);
    write("long16.ass", longWide);
    // Only the mark is big-endian here, the text stays 8-bit. The plain listing reads it and warns
    // about the mark, while --drawn follows the mark, takes the text for UTF-16 and finds nothing
    // to draw.
    write("big-endian.srt", "\xfe\xff" + srt);
    // Contains "-->", as an SRT timing line does, and must still be reported as HTML.
    write("html.srt", "<!DOCTYPE html>\n<html><head><!-- x --> y</head><body>404</body></html>\n");
    write("mpl2.srt", "[10][25]Hello\n[30][45]world\n");
    write("microdvd.srt", "{10}{25}Hello\n{30}{45}world\n");
    // One valid entry whose text is only an override block, spaces and a line break, so the entry
    // is counted but nothing of it can be drawn.
    write("blank.ass", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,{\\b1}  \\N\n");
    write("a.srt", srt);
    std::string bigEndian = "\xfe\xff";
    // Puts a zero byte before each ASCII character, which makes true big-endian UTF-16. The
    // counterpart of big-endian.srt: with --drawn this one succeeds.
    for (const char c : srt) bigEndian += std::string(1, '\0') + c;
    write("big-endian16.srt", bigEndian);
    // Status 0 goes with a file that has something to show, or with help; 1 with a file that can't
    // be used as it is; 2 with a command line that is wrong, where the header is empty as nothing
    // is printed to standard output.
    struct Case {
        const char* args;
        int status;
        const char* header;
        const char* message;
    } cases[] = {
        {"movie.SRT", 0, "format=1 utf16=0 loaded=1", ""},
        {"movie.Ass", 1, "format=2 utf16=0 loaded=1", "movie.Ass: nothing would be drawn"},
        // Other names are read by their content, as libavformat recognises it.
        {"notes.txt", 0, "format=1 utf16=0 loaded=1", ""},
        {"noext", 0, "format=1 utf16=0 loaded=1", ""},
        {"missing.srt", 1, "format=0 utf16=0 loaded=0", "missing.srt: No such file or directory"},
        {"empty.srt", 1, "format=0 utf16=0 loaded=0", "empty.srt: is empty"},
        {"long.srt", 1, "format=1 utf16=0 loaded=0",
         "long.srt: rejected by the reader: 20003 lines, more than the 20000 it accepts"},
        {"long16.ass", 1, "format=5 utf16=1 loaded=0",
         "long16.ass: rejected by the reader: 20001 lines, more than the 20000 it accepts"},
        {"big-endian.srt", 0, "format=1 utf16=0 loaded=1", "big-endian UTF-16 mark"},
        {"blocks.srt", 1, "format=1 utf16=0 loaded=1",
         "blocks.srt: nothing would be drawn: loaded as SubRip, "
         "8-bit but holds no subtitle entries"},
        {"html.srt", 1, "format=1 utf16=0 loaded=1",
         "html.srt: nothing would be drawn: looks like an HTML page"},
        {"html.srt --drawn", 1, "format=1 utf16=0 loaded=1", "looks like an HTML page"},
        {"mpl2.srt", 1, "format=1 utf16=0 loaded=1", "looks like MPL2, not SubRip"},
        {"microdvd.srt", 1, "format=1 utf16=0 loaded=1", "looks like MicroDVD, not SubRip"},
        {"blank.ass --drawn", 1, "format=2 utf16=0 loaded=1",
         "blank.ass: nothing would be drawn: no cue with text to draw after time 0 (1 entry)"},
        {"big-endian16.srt", 0, "format=1 utf16=0 loaded=1",
         "big-endian16.srt: 2 entries, SubRip, 8-bit; but it begins with a big-endian UTF-16 "
         "mark"},
        {"big-endian16.srt --drawn", 0, "format=4 utf16=1 loaded=1", ""},
        {"big-endian.srt --drawn", 1, "format=4 utf16=1 loaded=1", "nothing would be drawn"},
        {"a.srt --drawn --charenc NO-SUCH", 2, "", "iconv knows no encoding 'NO-SUCH'"},
        {"a.srt --charenc CP1251", 2, "", "--charenc goes with --drawn"},
        {"missing.srt --drawn", 1, "format=0 utf16=0 loaded=0", "missing.srt: No such file"},
        {"", 2, "", "no subtitle file named"},
        {"a.srt b.srt", 2, "", "more than one subtitle file"},
        {"a.srt --at", 2, "", "option '--at' needs a value"},
        {"a.srt --at 12x", 2, "", "'12x' is not a whole number"},
        {"a.srt --frobnicate", 2, "", "unknown option '--frobnicate'"},
        {"a.srt --drawn --charenc=NO-SUCH", 2, "", "iconv knows no encoding 'NO-SUCH'"},
        {"a.srt --at=12x", 2, "", "'12x' is not a whole number"},
        {"a.srt --drawn=yes", 2, "", "option '--drawn' takes no value"},
        {"-x a.srt", 2, "", "unknown option '-x'"},
        {"-h", 0, "usage: subburn cues SUBTITLES [--at MS] [--drawn [--charenc NAME]]", ""},
        {"big-endian16.srt --drawn --at=0:00:00.000 --charenc=CP1251", 0,
         "format=4 utf16=1 loaded=1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const HostRun run = RunHost(dir, c.args);
        EXPECT_EQ(run.status, c.status);
        // With no newline in the output find gives npos and substr takes it whole, so an empty
        // header matches only empty output.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.header);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Outside the table because only a part of the help text is compared, not its exact first
    // line.
    const HostRun help = RunHost(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: subburn cues SUBTITLES [--at MS]"), std::string::npos);
}

// The same judgement through the function instead of the command. Even a good file gets a message,
// with its entry count, and an empty path is an error rather than a crash or a pass.
TEST(SubtitleCheckTest, GivesALevelAndAMessageNamingTheFile) {
    const std::string dir = testpaths::Fixture("subtitle");
    const SubtitleCheck ok = CheckSubtitleFile(dir + "/blocks.srt");
    EXPECT_EQ(ok.level, SubtitleCheckLevel::kOk);
    EXPECT_NE(ok.message.find("blocks.srt: 3 entries"), std::string::npos) << ok.message;
    const SubtitleCheck missing = CheckSubtitleFile(dir + "/none.srt");
    EXPECT_EQ(missing.level, SubtitleCheckLevel::kError);
    EXPECT_NE(missing.message.find("none.srt"), std::string::npos);
    const SubtitleCheck inDirectory = CheckSubtitleFile(dir + ".d/file");
    EXPECT_EQ(inDirectory.level, SubtitleCheckLevel::kError);
    EXPECT_EQ(CheckSubtitleFile("").level, SubtitleCheckLevel::kError);
}

}  // namespace
