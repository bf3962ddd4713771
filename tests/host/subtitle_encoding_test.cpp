// How the host reads a subtitle file: which encoding it chooses and why,
// the UTF-16LE copy it hands the plug-in, the detector on short texts in the
// legacy encodings of many scripts, and what a file that draws nothing
// looks like.

#include "host/subtitles/subtitle_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/subtitles/charset_detector.h"
#include "host/subtitles/drawn_entries.h"
#include "platform/iconv_decoder.h"
#include "support/locale_environment.h"
#include "support/test_paths.h"

namespace {

using testpaths::WriteTempFile;

// `utf8` converted into `encoding` with iconv; empty when it cannot hold it.
std::string Encode(const std::string& utf8, const char* encoding) {
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // One UTF-8 byte grows to at most four, as an ASCII letter does in UTF-32, and the 8 spare
    // bytes leave room for a mark. A single iconv call is therefore enough, with no loop for a
    // full buffer.
    std::string out(utf8.size() * 4 + 8, '\0');
    // iconv wants a pointer to non-const input although it only reads the bytes, hence the cast.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t toLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    // iconv returns -1 on failure and otherwise the number of characters it converted
    // irreversibly. Refusing anything but 0 also rejects a text in which a character was replaced
    // by a lookalike.
    if (rc != 0) return {};
    // toLeft counts the bytes still unused. Ten ASCII letters into CP1251 get a buffer of 48 bytes
    // and leave 38, so 10 remain.
    out.resize(out.size() - toLeft);
    return out;
}

// Returns the UTF-16 units of the bytes, or a lone question mark when the conversion fails. None
// of the sample texts equals that, so a failed decoding shows up as a mismatch in a comparison.
std::u16string Decode(const std::string& bytes, const std::string& encoding) {
    std::u16string units;
    if (!DecodeWithIconv(encoding.c_str(), bytes.data(), bytes.size(), true, units)) return u"?";
    return units;
}

// Wraps two texts as SubRip cues with CRLF line ends. The numbers and timing lines are plain
// ASCII, so the detector gets its evidence from the two texts alone.
std::string Srt(const std::string& first, const std::string& second) {
    return "1\r\n00:00:01,000 --> 00:00:03,000\r\n" + first +
           "\r\n\r\n2\r\n00:00:04,000 --> 00:00:06,000\r\n" + second + "\r\n";
}

// Two cues of everyday dialogue per script, as short as real subtitle
// files get.
const struct Sample {
    const char* language;
    std::string srt;
    // Each of these must be able to hold the whole text, because the test encodes the sample once
    // per name and stops at an empty result.
    std::vector<const char*> encodings;
} kSamples[] = {
    {"Russian",
     Srt("Привет! Как у тебя дела? Я давно тебя не видел.",
         "Пойдём домой, уже поздно. Завтра будет новый день."),
     {"CP1251", "KOI8-R", "CP866", "ISO-8859-5"}},
    {"Greek",
     Srt("Καλημέρα, τι κάνεις; Πού ήσουν όλη μέρα;",
         "Πάμε σπίτι, είναι αργά. Αύριο θα μιλήσουμε ξανά."),
     {"CP1253", "ISO-8859-7"}},
    {"Hebrew",
     Srt("שלום, מה שלומך? איפה היית כל היום?", "בוא נלך הביתה, כבר מאוחר. מחר נדבר שוב."),
     {"CP1255", "ISO-8859-8"}},
    {"Arabic",
     Srt("مرحبا، كيف حالك؟ أين كنت طوال اليوم؟", "هيا بنا إلى البيت، لقد تأخر الوقت كثيرا."),
     {"CP1256"}},
    {"Polish",
     Srt("Dzień dobry, jak się masz? Gdzie byłeś przez cały dzień?",
         "Chodźmy do domu, już późno. Jutro porozmawiamy."),
     {"CP1250", "ISO-8859-2"}},
    {"Czech",
     Srt("Dobrý den, jak se máš? Kde jsi byl celý den?",
         "Pojďme domů, už je pozdě. Zítra si promluvíme."),
     {"CP1250", "ISO-8859-2"}},
    // Latin code pages that the detector alone mistakes for a neighbour.
    {"Polish, the pangram",
     Srt("Zażółć gęślą jaźń.", "Nie wiem, co powiedzieć."),
     {"ISO-8859-2", "CP1250"}},
    {"Turkish, with typographic quotes",
     Srt("Ben’im adım Ayşe, İstanbul’dan geliyorum.", "Çok güzel bir gün, değil mi?"),
     {"CP1254"}},
    {"Turkish",
     Srt("Adım Ayşe, İstanbul'dan geliyorum.", "Çok güzel bir gün, değil mi?"),
     {"CP1254", "ISO-8859-9"}},
    {"Hungarian",
     Srt("Jó napot, hogy vagy? Hol voltál egész nap?", "Menjünk haza, már késő."),
     {"CP1250", "ISO-8859-2"}},
    {"Romanian",
     Srt("Bună ziua, ce mai faci? Unde ai fost toată ziua?", "Hai acasă, e târziu."),
     {"ISO-8859-16"}},
    // Western text stays Western.
    {"French", Srt("Ça va très bien, merci. Où est la gare ?", "« Déjà ? » dit-elle."), {"CP1252"}},
    {"Spanish",
     Srt("¿Qué año es? ¡Mañana será otro día!", "El niño está en la habitación."),
     {"CP1252"}},
    {"German",
     Srt("Schöne Grüße aus München!", "Das Mädchen läuft über die Straße."),
     {"CP1252", "ISO-8859-15"}},
    {"Chinese",
     Srt("你好，你最近怎么样？你一整天都去哪儿了？", "我们回家吧，已经很晚了。明天再说。"),
     {"GB18030"}},
    {"Chinese (traditional)",
     Srt("你好，你最近怎麼樣？你一整天都去哪裡了？", "我們回家吧，已經很晚了。明天再說。"),
     {"BIG5"}},
    {"Japanese",
     Srt("こんにちは、元気ですか？一日中どこにいたの？",
         "もう遅いから、家に帰ろう。また明日話そう。"),
     {"SHIFT_JIS", "EUC-JP"}},
    {"Korean",
     Srt("안녕하세요, 잘 지내셨어요? 하루 종일 어디 있었어요?",
         "이제 늦었으니 집에 갑시다. 내일 또 얘기해요."),
     {"EUC-KR"}},
};

TEST(CharsetDetectorTest, NamesAnEncodingThatReadsShortTextsRight) {
    for (const Sample& sample : kSamples) {
        for (const char* encoding : sample.encodings) {
            SCOPED_TRACE(std::string(sample.language) + " in " + encoding);
            const std::string bytes = Encode(sample.srt, encoding);
            // An empty result means that iconv lacks the encoding or that it cannot hold the text,
            // which is a matter of the sample and not of the detector.
            ASSERT_FALSE(bytes.empty());
            const std::string detected = DetectCharset(bytes);
            // The decoded texts are compared, not the names, so a related code page passes if it
            // reads these bytes the same. Turkish in ISO-8859-9 may be called CP1254, for example,
            // since both place the Turkish letters alike.
            EXPECT_EQ(Decode(bytes, detected), Decode(sample.srt, "UTF-8")) << detected;
        }
    }
    // An empty name is the answer when the bytes hold nothing to judge by, be it no text at all or
    // pure ASCII.
    EXPECT_EQ(DetectCharset(""), "");
    EXPECT_EQ(DetectCharset("1\n00:00:01,000 --> 00:00:02,000\nplain ASCII\n"), "");
}

struct Chosen {
    std::string name;
    std::string reason;
    // Tells whether the plug-in needs a converted copy. In the cases below UTF-8 and UTF-16LE need
    // none, whereas UTF-16BE, UTF-32 and a given or detected code page do.
    bool copied;
};

// Goes the way of a real file: the bytes are written out and loaded first, because the choice also
// looks at the loaded manager, from which the ASS style case gets its code page.
Chosen Choose(const std::string& fileName, const std::string& bytes, const std::string& given) {
    const std::string path = WriteTempFile(fileName, bytes);
    xcSubtitleManager manager;
    manager.Load(path.c_str());
    const SubtitleEncoding encoding = ChooseSubtitleEncoding(bytes, manager, given);
    return {encoding.name, encoding.reason, encoding.copied};
}

// The length is passed on its own because the UTF-32 marks contain zero bytes. Read as a C string,
// the big-endian one would end before its first byte.
std::string WithMark(const char* mark, size_t markLength, const std::string& text,
                     const char* encoding) {
    return std::string(mark, markLength) + Encode(text, encoding);
}

TEST(SubtitleEncodingTest, ChoosesByMarkGivenNameUtf8StyleDetectionThenLocale) {
    // Pins the locale, since the last case falls back to the locale's code page and expects CP1252
    // on every machine.
    LocaleEnvironment locale("en_US.UTF-8");
    const std::string srt = Srt("Ça marche… 日本語", "fin");
    // Takes the Russian sample by its position, so that entry has to stay first in the table.
    const std::string cp1251 = Encode(kSamples[0].srt, "CP1251");
    // The style ends in charset 128, which stands for code page 932, and the dialogue is two
    // Shift-JIS characters. Their first byte, 82, cannot start a UTF-8 sequence, so the file fails
    // the UTF-8 test and the style gets to decide.
    const std::string ass =
        "[Script Info]\nScriptType: v4.00+\n[V4+ Styles]\n"
        "Style: D,Arial,20,&H0,&H0,&H0,&H0,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,128\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,\x82\xa0\x82\xa2\n";
    // The cases follow the order of precedence. A mark beats a given name, except that a UTF-8
    // mark gives way when the bytes after it are not UTF-8. A given name in turn beats valid
    // UTF-8, the style and detection.
    const struct {
        const char* name;
        std::string file;
        std::string bytes;
        std::string given;
        Chosen chosen;
    } cases[] = {
        {"utf-8", "a.srt", srt, "", {"UTF-8", "valid UTF-8", false}},
        {"utf-8 with mark", "b.srt", "\xef\xbb\xbf" + srt, "", {"UTF-8", "byte-order mark", false}},
        {"utf-16le",
         "c.srt",
         WithMark("\xff\xfe", 2, srt, "UTF-16LE"),
         "",
         {"UTF-16LE", "byte-order mark", false}},
        {"utf-16be",
         "d.srt",
         WithMark("\xfe\xff", 2, srt, "UTF-16BE"),
         "",
         {"UTF-16BE", "byte-order mark", true}},
        {"utf-32le",
         "e.srt",
         WithMark("\xff\xfe\0\0", 4, srt, "UTF-32LE"),
         "",
         {"UTF-32LE", "byte-order mark", true}},
        {"utf-32be",
         "f.srt",
         WithMark("\0\0\xfe\xff", 4, srt, "UTF-32BE"),
         "",
         {"UTF-32BE", "byte-order mark", true}},
        {"mark wins over a given name",
         "g.srt",
         WithMark("\xff\xfe", 2, srt, "UTF-16LE"),
         "CP1251",
         {"UTF-16LE", "byte-order mark", false}},
        {"utf-8 mark wins over a given name",
         "g8.srt",
         "\xef\xbb\xbf" + srt,
         "CP1251",
         {"UTF-8", "byte-order mark", false}},
        {"given for a marked file that is not UTF-8",
         "g9.srt",
         "\xef\xbb\xbf" + cp1251,
         "CP1251",
         {"CP1251", "given", true}},
        {"given", "h.srt", cp1251, "KOI8-R", {"KOI8-R", "given", true}},
        {"given for a UTF-8 file", "i.srt", srt, "CP1252", {"CP1252", "given", true}},
        {"detected", "j.srt", cp1251, "", {"WINDOWS-1251", "detected", true}},
        {"style", "k.ass", ass, "", {"style", "code page 932, which the ASS styles name", false}},
        {"given over style", "l.ass", ass, "CP932", {"CP932", "given", true}},
        {"nothing detected",
         "m.srt",
         "1\n0:0:1,0 --> 0:0:2,0\n\x81\x8d\x8f\x90\x9d\n",
         "",
         {"CP1252", "nothing detected: the locale's code page", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Chosen chosen = Choose(c.file, c.bytes, c.given);
        EXPECT_EQ(chosen.name, c.chosen.name);
        EXPECT_EQ(chosen.reason, c.chosen.reason);
        EXPECT_EQ(chosen.copied, c.chosen.copied);
    }
    // A name that iconv does not know is a usage error even though the file itself is valid UTF-8;
    // the choice does not quietly fall back to the text's own encoding.
    EXPECT_THROW(Choose("n.srt", srt, "NO-SUCH-CHARSET"), UsageError);
}

TEST(SubtitleEncodingTest, CopyIsUtf16LeWithItsMarkAndReplacesUndefinedBytes) {
    const std::string text = "1\n0:0:1,0 --> 0:0:2,0\nПривет\n";
    // Starts as true so that the check below proves the call clears it.
    bool replaced = true;
    // The final 2 is the length of the mark to skip. Left at 0, the old mark would be converted as
    // text and the copy would begin with two marks.
    const std::string copy =
        Utf16LeCopy(WithMark("\xfe\xff", 2, text, "UTF-16BE"), {"UTF-16BE", "", true, 2}, replaced);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(copy, "\xff\xfe" + Encode(text, "UTF-16LE"));

    const std::string shiftJis = "x\x82\xa0\x85\x40y";  // 85 is no lead byte
    // No mark here, so the skipped length is 0 and conversion starts at the x.
    const std::string undefined = Utf16LeCopy(shiftJis, {"SHIFT_JIS", "", true, 0}, replaced);
    EXPECT_TRUE(replaced);
    // substr(2) drops the mark of the copy. The bytes 82 a0 become U+3042, 85 alone becomes
    // U+FFFD, and reading resumes at the very next byte, so 40 survives as the @ sign.
    EXPECT_EQ(Decode(undefined.substr(2), "UTF-16LE"), u"x\u3042\uFFFD@y");
}

TEST(DrawnEntriesTest, LooksLikeWhatFilesThatDrawNothingAre) {
    // The HTML cases show that a mark, leading spaces, letter case, an XML declaration and UTF-16
    // do not hide the page. Brackets or braces in the middle of a text are not enough to name a
    // format, and an empty answer means no guess.
    const struct {
        std::string bytes;
        const char* looksLike;
    } cases[] = {
        {"<!DOCTYPE html>\n<html lang=en>", "looks like an HTML page"},
        {"\xef\xbb\xbf  <HTML><BODY>Not Found</BODY></HTML>", "looks like an HTML page"},
        {"<?xml version=\"1.0\"?>\n<html xmlns=\"x\">", "looks like an HTML page"},
        {WithMark("\xff\xfe", 2, "<html><body>", "UTF-16LE"), "looks like an HTML page"},
        {"[0][25]Hello|world\n[30][45]Bye\n", "looks like MPL2, not SubRip"},
        {"{1}{1}25.000\n{10}{25}Hello\n", "looks like MicroDVD, not SubRip"},
        {"1\n00:00:01,000 --> 00:00:02,000\n", ""},
        {"x < y and [1] of {2}", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksLike(c.bytes), c.looksLike) << c.bytes;
}

// An entry counts only if it has visible text and a time span that runs forwards. Tags, override
// codes and spaces alone draw nothing, and a cue from 5 s to 2 s is left out while the valid one
// after it still counts.
TEST(DrawnEntriesTest, CountsEntriesThatDrawSomethingAfterTimeZero) {
    const struct {
        const char* name;
        std::string bytes;
        size_t drawn;
    } cases[] = {
        {"two cues", "1\n0:0:1,0 --> 0:0:2,0\na\n2\n0:0:3,0 --> 0:0:4,0\nb\n", 2},
        {"text before any timing line", "just text\nmore text\n", 0},
        {"markup only", "1\n0:0:1,0 --> 0:0:2,0\n<i></i>{\\an8}\n", 0},
        {"blank lines", "1\n0:0:1,0 --> 0:0:2,0\n   \n", 0},
        {"end before start", "1\n0:0:5,0 --> 0:0:2,0\nx\n", 0},
        {"one cue of two", "1\n0:0:5,0 --> 0:0:2,0\nx\n2\n0:0:3,0 --> 0:0:4,0\ny\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager per case keeps the entries of one file out of the next count.
        xcSubtitleManager manager;
        // Loading has to succeed even for text without a timing line, so a count of 0 comes from
        // the entries and not from a file that failed to load.
        ASSERT_TRUE(manager.Load(WriteTempFile("d.srt", c.bytes).c_str()));
        EXPECT_EQ(DrawnEntryCount(manager), c.drawn);
    }
}

}  // namespace
