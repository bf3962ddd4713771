// Subtitle files in the encodings people have, end to end: the same text in
// any encoding burns the same pixels, the host says what it read, its
// copies leave nothing behind, and files that draw nothing stop a burn.

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/locale_environment.h"
#include "support/test_paths.h"

namespace {

// Runs the host as a program on subtitle files written byte by byte into a fresh directory, and
// judges it by its exit status, its messages and the preview picture at 1 s. The tests mostly
// compare whole PNG files: equal bytes mean that two inputs were drawn alike, and a picture
// without text serves as the counter-check. TMPDIR points to a directory of its own while a test
// runs, so whatever the host leaves there can be seen. The last test also runs full burns, and
// looks at whether an output file exists.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

std::string Encode(const std::string& utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // Four bytes for each input byte are enough even for ASCII turned into UTF-32, with 8 to
    // spare. iconv lowers toLeft by what it writes, so the size less toLeft is the length of the
    // result: 10 ASCII letters to UTF-16BE get 48 bytes of room, leave 28 and return 20.
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t toLeft = out.size();
    iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    out.resize(out.size() - toLeft);
    return out;
}

// Only the first cue shows at 1 s, the moment of the preview; the second starts at 1.6 s. A file
// that is to give the same picture therefore needs only the first cue.
const std::string kText =
    "1\r\n00:00:00,500 --> 00:00:01,500\r\n<i>Привет, мир!</i> Как дела?\r\n\r\n"
    "2\r\n00:00:01.600 --> 00:00:01.900\r\nСпасибо, хорошо.\r\n";

class SubtitleReadingTest : public ::testing::Test {
  protected:
    // The scratch directory lies inside dir_ but apart from the clip and the subtitle files, so
    // that a listing of it shows only what was put there through TMPDIR.
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        scratch_ = dir_ + "/tmp";
        ASSERT_EQ(mkdir(scratch_.c_str(), 0700), 0);
        clip_ = dir_ + "/clip.mkv";
        e2e::MakeClip(clip_, kWidth, kHeight, 50, false);
        setenv("TMPDIR", scratch_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        // rmdir takes only an empty directory, and unlink takes no directory at all. So the
        // scratch directory goes first, then the files beside it, and dir_ last.
        rmdir(scratch_.c_str());
        for (const std::string& name : e2e::ListDirectory(dir_))
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        e2e::WriteFile(dir_ + "/" + name, bytes);
        return dir_ + "/" + name;
    }
    // The preview picture at 1 s, and what the host said.
    std::string Preview(const std::string& subtitles, std::vector<std::string> extra = {},
                        std::string* said = nullptr) {
        const std::string png = dir_ + "/frame.png";
        std::vector<std::string> args = {"preview", clip_, subtitles, "--at", "1", png};
        args.insert(args.end(), extra.begin(), extra.end());
        const e2e::RunResult run = e2e::RunHost(args);
        // An EXPECT and not an ASSERT, because a gtest ASSERT returns without a value and cannot
        // stand in a function that returns a string.
        EXPECT_EQ(run.status, 0) << run.err;
        if (said) *said = run.err;
        const std::string bytes = testpaths::ReadFile(png);
        // The same path serves every preview, so the picture is removed once read; otherwise a
        // later run that wrote nothing could be compared by means of an older picture.
        unlink(png.c_str());
        return bytes;
    }
    // The picture at 1 s without any subtitle.
    std::string Blank() {
        // The file holds a real cue, only too late to show at 1 s. A file without any cue would
        // stop the host with status 1 instead of giving a blank picture.
        return Preview(Write("late.srt", "1\n00:00:05,000 --> 00:00:06,000\nx\n"));
    }
    std::string dir_, scratch_, clip_;
};

TEST_F(SubtitleReadingTest, EveryEncodingBurnsTheSamePixelsAndIsNamed) {
    const std::string utf8 = Preview(Write("utf8.srt", kText));
    ASSERT_FALSE(utf8.empty());
    // Without this check the comparisons below would also hold if no file were drawn at all.
    ASSERT_FALSE(utf8 == Blank()) << "the text shows";
    // The markup is drawn as the style it names, whichever way it is written,
    // and never as text.
    const std::string overrides = Preview(Write("overrides.srt",
                                                "1\n00:00:00,500 --> 00:00:01,500\n"
                                                "{\\i1}Привет, мир!{\\i0} Как дела?\n"));
    EXPECT_TRUE(utf8 == overrides) << "markup is drawn as style";
    const std::string plain = Preview(Write("plain.srt",
                                            "1\n00:00:00,500 --> 00:00:01,500\n"
                                            "Привет, мир! Как дела?\n"));
    EXPECT_FALSE(utf8 == plain) << "the italics show";
    // The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so the longer one has to
    // be recognised first. Its length is passed as 4 because the literal holds NUL bytes. In
    // mark-given.srt the byte-order mark wins over the encoding given with --charenc.
    const struct {
        const char* file;
        std::string bytes;
        std::vector<std::string> options;
        const char* said;
    } cases[] = {
        {"cp1251.srt", Encode(kText, "CP1251"), {}, "read as WINDOWS-1251 (detected;"},
        {"koi8.srt", Encode(kText, "KOI8-R"), {}, "read as KOI8-R (detected;"},
        {"cp866.srt", Encode(kText, "CP866"), {"--charenc", "CP866"}, "read as CP866 (given;"},
        {"be.srt",
         "\xfe\xff" + Encode(kText, "UTF-16BE"),
         {},
         "read as UTF-16BE (byte-order mark)"},
        {"le32.srt",
         std::string("\xff\xfe\0\0", 4) + Encode(kText, "UTF-32LE"),
         {},
         "read as UTF-32LE (byte-order mark)"},
        {"mark.srt", "\xef\xbb\xbf" + kText, {}, "read as UTF-8 (byte-order mark)"},
        {"mark-given.srt",
         "\xef\xbb\xbf" + kText,
         {"--charenc", "CP1251"},
         "read as UTF-8 (byte-order mark)"},
        {"utf8again.srt", kText, {}, "read as UTF-8 (valid UTF-8;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string said;
        EXPECT_TRUE(Preview(Write(c.file, c.bytes), c.options, &said) == utf8);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(e2e::ListDirectory(scratch_).empty()) << "the copy is removed";
    }
}

// Japanese and Chinese locales are left out: there fontconfig prefers faces
// for their language, so the same text is drawn in other glyphs.
TEST_F(SubtitleReadingTest, Utf8LooksTheSameUnderEveryLocale) {
    const std::string files[] = {
        std::string(SUBBURN_SOURCE_DIR) + "/data/demo/demo.srt",
        Write("cjk.srt", "1\n00:00:00,500 --> 00:00:01,500\n字幕のテスト — 中文字幕测试\nПривет\n"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string reference;
        {
            // The inner scope ends this locale before the loop sets the others. The list includes
            // plain "C", which names no UTF-8, so the reading of the file must not depend on the
            // locale's character set.
            LocaleEnvironment locale("C.UTF-8");
            reference = Preview(file);
        }
        for (const char* lang : {"en_US.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "el_GR.UTF-8", "C"}) {
            SCOPED_TRACE(lang);
            LocaleEnvironment locale(lang);
            EXPECT_TRUE(Preview(file) == reference);
        }
    }
}

// An ASS file whose styles name a character set is read in it by the
// plug-in itself: no copy, and the same pixels as the UTF-8 file.
TEST_F(SubtitleReadingTest, AssStylesCharacterSetIsThePluginsChoice) {
    // In Shift_JIS the second byte of both ソ and 表 is 0x5C, the backslash. A reader that looked
    // for codes such as \N before decoding could take these bytes for the start of one, and the
    // picture would differ from that of the UTF-8 file.
    const std::string script =
        "[Script Info]\nScriptType: v4.00+\n[V4+ Styles]\n"
        "Style: D,Arial,20,&H0,&H0,&H0,&H0,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,128\n"
        "[Events]\nDialogue: 0,0:00:00.50,0:00:01.50,D,,0,0,0,,{\\b1}字幕のテスト\\Nソ表\n";
    const std::string utf8 = Preview(Write("utf8.ass", script));
    ASSERT_FALSE(utf8 == Blank()) << "the text shows";
    std::string said;
    EXPECT_TRUE(Preview(Write("sjis.ass", Encode(script, "SHIFT_JIS")), {}, &said) == utf8);
    EXPECT_NE(said.find("read in code page 932, which the ASS styles name (--charenc to change)"),
              std::string::npos)
        << said;
    EXPECT_TRUE(e2e::ListDirectory(scratch_).empty());
}

// A NUL byte is damage, not the end of the file: the cues after it are
// drawn, in 8-bit and UTF-16 files alike, and the host says it saw one.
TEST_F(SubtitleReadingTest, NulBytesAreLeftOutWithAWarning) {
    const std::string before = "1\n00:00:00,100 --> 00:00:00,400\nfirst\n";
    const std::string after = "\n2\n00:00:00,500 --> 00:00:01,500\nsecond\n";
    std::string wide = "\xff\xfe";
    // Each ASCII byte followed by a zero byte is one UTF-16LE character, so the six NULs in the
    // middle become twelve zero bytes. The expected count of 6 shows that characters are counted,
    // not bytes.
    for (const char c : before + std::string(6, '\0') + after) wide += std::string(1, c) + '\0';
    // The first cue ends at 0.4 s, so a picture at 1 s that is not blank must come from the cue
    // after the NUL. In line.srt the length 13 takes in the leading NUL, at which a plain C string
    // would end.
    const struct {
        const char* file;
        std::string bytes;
        const char* count;
    } cases[] = {
        {"nul.srt", before + std::string(1, '\0') + after, "holds 1 NUL character"},
        {"line.srt", before + std::string("\0second line\n", 13) + after, "holds 1 NUL character"},
        {"nul16.srt", wide, "holds 6 NUL characters"},
    };
    const std::string blank = Blank();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string said;
        EXPECT_NE(Preview(Write(c.file, c.bytes), {}, &said), blank);
        EXPECT_NE(said.find(c.count), std::string::npos) << said;
    }
}

// A cue too long to be drawn whole is drawn cut, and the host says so.
TEST_F(SubtitleReadingTest, AHugeCueIsDrawnCutWithAWarning) {
    // The phrase has 12 characters, so the loop stops after 16667 rounds with 200004. Preview
    // itself expects status 0, which makes the message below a warning and not an error.
    std::string words;
    while (words.size() < 200000) words += "lorem ipsum ";
    std::string said;
    Preview(Write("long.srt", "1\n00:00:00,500 --> 00:00:01,500\n" + words + "\n"), {}, &said);
    EXPECT_NE(said.find("long.srt: 1 entry is too long to draw whole (the first from 0:00:00.500)"),
              std::string::npos)
        << said;
}

TEST_F(SubtitleReadingTest, NothingToDrawStopsTheRunUnlessAllowed) {
    const std::string out = dir_ + "/out.mkv";
    const struct {
        const char* file;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"page.srt", "<!DOCTYPE html>\n<html><body><h1>404 Not Found</h1></body></html>\n",
         "page.srt: nothing would be drawn: looks like an HTML page"},
        {"mpl2.srt", "[10][25]Hello\n[30][45]world\n", "looks like MPL2, not SubRip"},
        {"none.srt", "1\n", "none.srt: nothing would be drawn"},
        // Without a format line, libass reads no event.
        {"blank.ass", "[Events]\nDialogue: 0,0:00:00.50,0:00:01.00,D,,0,0,0,,{\\p1}m 0 0 l 9 9\n",
         "nothing would be drawn: libass reads no event in it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Write(c.file, c.bytes);
        const std::string picture = dir_ + "/out.png";
        const std::vector<std::string> runs[] = {
            {"burn", clip_, path, out},
            {"preview", clip_, path, "--at", "1", picture},
        };
        // These runs go through RunHost and not Preview, which expects success. In both argument
        // lists the output path comes last, so args.back() names the file that must not have been
        // created.
        for (const std::vector<std::string>& args : runs) {
            SCOPED_TRACE(args[0]);
            e2e::RunResult run = e2e::RunHost(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("--allow-empty"), std::string::npos) << run.err;
            EXPECT_FALSE(e2e::Exists(args.back()));
        }
        // The same burn with --allow-empty succeeds and writes its output, but still warns.
        e2e::RunResult allowed =
            e2e::RunHost({"burn", clip_, path, out, "--encoder", "ffv1", "--allow-empty"});
        EXPECT_EQ(allowed.status, 0) << allowed.err;
        EXPECT_NE(allowed.err.find("warning: "), std::string::npos) << allowed.err;
        EXPECT_TRUE(e2e::Exists(out));
        // The next case expects its refused burn to leave no output, so this one must be gone by
        // then.
        unlink(out.c_str());
    }
    // The text itself could be drawn, so only the unknown encoding name can stop this run. It ends
    // with status 2, where a file with nothing to draw gives 1.
    const e2e::RunResult unknown =
        e2e::RunHost({"burn", clip_, Write("x.srt", kText), out, "--charenc", "NO-SUCH"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("iconv knows no encoding 'NO-SUCH'"), std::string::npos);
}

}  // namespace
