// Subtitles from media files end to end: a Matroska clip made with ffmpeg
// that carries SRT and ASS tracks, an MP4 with a mov_text track, a WebVTT
// file; listed, chosen, listed by cues and burnt as the same files are.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/pgs_writer.h"
#include "support/test_paths.h"
#include "track/loaded_track.h"

namespace {

// Runs the host program on subtitle tracks held inside media files and checks that they behave as
// the plain subtitle files they were made from. The suite builds one clip and one movie with three
// tracks before the first test, and the tests read these and write into the same temporary folder.
// A burn is judged by decoding its output to one CRC per frame: equal lists mean equal pictures,
// and a frame that differs from the untouched clip has been drawn on. This rests on the lossless
// ffv1 encoder, as a lossy one would change frames that carry no subtitle. The font test calls the
// track loader directly instead of the program.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 50;  // 2 s at 25 fps

std::string Track(const char* name) { return testpaths::Fixture(std::string("track/") + name); }

// Comparing two of these lists checks the number of frames as well as each picture, but two files
// that decode to nothing also compare equal, so callers need a size check or a comparison with the
// clip.
std::vector<uint32_t> FrameCrcs(const std::string& path) {
    std::vector<uint32_t> crcs;
    for (const e2e::DecodedFrame& frame : e2e::DecodeFile(path).frames) crcs.push_back(frame.crc);
    return crcs;
}

class TrackBurnTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite. ffmpeg's inputs are 0 the clip, 1 English, 2 signs, 3 French,
    // and the -map arguments are in that order, so subtitle tracks 0, 1 and 2 are English, signs
    // and French. Reordering the maps would move the languages, titles and flags, which are set by
    // position, to other tracks.
    static void SetUpTestSuite() {
        dir_ = new std::string(testpaths::MakeTempDir());
        clip_ = new std::string(*dir_ + "/clip.mkv");
        movie_ = new std::string(*dir_ + "/movie.mkv");
        e2e::MakeClip(*clip_, kWidth, kHeight, kFrames, false);
        // Track 0 English SRT, 1 the ASS signs (flagged default), 2 French
        // SRT (flagged forced).
        const e2e::RunResult run = e2e::RunProgram({"ffmpeg",
                                                    "-nostdin",
                                                    "-v",
                                                    "error",
                                                    "-y",
                                                    "-i",
                                                    *clip_,
                                                    "-i",
                                                    Track("english.srt"),
                                                    "-i",
                                                    Track("signs.ass"),
                                                    "-i",
                                                    Track("french.srt"),
                                                    "-map",
                                                    "0:v",
                                                    "-map",
                                                    "1",
                                                    "-map",
                                                    "2",
                                                    "-map",
                                                    "3",
                                                    "-c",
                                                    "copy",
                                                    "-metadata:s:s:0",
                                                    "language=eng",
                                                    "-metadata:s:s:0",
                                                    "title=English",
                                                    "-metadata:s:s:1",
                                                    "language=jpn",
                                                    "-metadata:s:s:1",
                                                    "title=Signs",
                                                    "-metadata:s:s:2",
                                                    "language=fre",
                                                    "-disposition:s:0",
                                                    "0",
                                                    "-disposition:s:1",
                                                    "default",
                                                    "-disposition:s:2",
                                                    "forced",
                                                    "-attach",
                                                    testpaths::Fixture("fonts/DejaVuSans.ttf"),
                                                    "-metadata:s:t",
                                                    "mimetype=application/x-truetype-font",
                                                    *movie_});
        // A fatal assertion here leaves this function only; the three strings are already
        // allocated, so the teardown can still delete them.
        ASSERT_EQ(run.status, 0) << run.err;
    }
    static void TearDownTestSuite() {
        delete movie_;
        delete clip_;
        delete dir_;
    }

    // The frames of a lossless burn of the clip with `subtitles` and `extra`
    // arguments.
    static std::vector<uint32_t> Burn(const std::string& subtitles,
                                      const std::vector<std::string>& extra) {
        // Each call overwrites the same file. Callers may still compare two burns, because the
        // frames are decoded before the function returns and no path to the output is handed out.
        const std::string output = *dir_ + "/burnt.mkv";
        std::vector<std::string> args = {"burn",      *clip_, subtitles, output,
                                         "--encoder", "ffv1", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        const e2e::RunResult run = e2e::RunHost(args);
        // EXPECT rather than ASSERT, since the fatal form returns without a value and does not
        // compile in a function that returns a vector.
        EXPECT_EQ(run.status, 0) << run.err;
        return FrameCrcs(output);
    }

    // Null until the suite's setup has run, so they must not be used in anything evaluated
    // earlier, such as a static initialiser.
    static std::string* dir_;
    static std::string* clip_;
    static std::string* movie_;
};
std::string* TrackBurnTest::dir_ = nullptr;
std::string* TrackBurnTest::clip_ = nullptr;
std::string* TrackBurnTest::movie_ = nullptr;

TEST_F(TrackBurnTest, TracksListsEveryStreamWithItsFlagsAndEvents) {
    const e2e::RunResult run = e2e::RunHost({"tracks", *movie_});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole output is compared, so the order of the fields matters as well: title is left out
    // for the French track, which has none, and a flag is printed only where it is set.
    EXPECT_EQ(run.out,
              "0  subrip  lang=eng  title=\"English\"  events=2\n"
              "1  ass  lang=jpn  title=\"Signs\"  default  events=2\n"
              "2  subrip  lang=fre  forced  events=1\n");
}

// Burns each track and the file it was made from, and expects identical frames. The rows cover
// choice by number, language, flag and title, and no choice at all, where the track flagged
// default is taken.
TEST_F(TrackBurnTest, ATrackBurnsAsTheFileItCameFrom) {
    const std::vector<uint32_t> plain = FrameCrcs(*clip_);
    struct Case {
        // The first two entries, when there are any, choose the track; whatever follows is an
        // option that applies to a plain subtitle file too.
        std::vector<std::string> choice;
        const char* file;
    } cases[] = {
        {{"--track", "0"}, "english.srt"},
        {{"--track", "lang=fre"}, "french.srt"},
        {{"--track", "forced"}, "french.srt"},
        {{}, "signs.ass"},  // the default track, drawn with its styles
        {{"--track", "title=Signs", "--styles", "plain"}, "signs.ass"},
        {{"--track", "0", "--shift", "0.3"}, "english.srt"},  // time fixes apply alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.choice));
        std::vector<std::string> fileExtra;
        // The file burn must not get --track, which the program rejects for a subtitle file. From
        // {--track, 0, --shift, 0.3} it gets {--shift, 0.3}. The size test also keeps begin() + 2
        // from running past the end of the empty choice.
        if (c.choice.size() > 2) fileExtra.assign(c.choice.begin() + 2, c.choice.end());
        const std::vector<uint32_t> fromFile = Burn(Track(c.file), fileExtra);
        const std::vector<uint32_t> fromTrack = Burn(*movie_, c.choice);
        // Stops the case when frames are missing, so that two short or empty burns cannot pass as
        // equal.
        ASSERT_EQ(fromTrack.size(), static_cast<size_t>(kFrames));
        EXPECT_EQ(fromTrack, fromFile);
        // Equal burns alone would also result if neither of them drew anything; the difference
        // from the clip rules that out.
        EXPECT_NE(fromTrack, plain) << "the track's subtitles are drawn";
    }
}

TEST_F(TrackBurnTest, ATrackIsReadFromAPipe) {
    const std::string output = *dir_ + "/piped.mkv";
    // The word after the script becomes $0, so the movie is $1, the program $2, the clip $3 and
    // the output $4. Passing paths as quoted parameters keeps spaces in them intact. The status is
    // that of the last command in the pipe, the program itself. A pipe cannot be rewound, so the
    // container has to be read in one pass.
    const e2e::RunResult run = e2e::RunProgram(
        {"sh", "-c", "cat \"$1\" | \"$2\" burn \"$3\" - \"$4\" --track 0 --encoder ffv1 --quiet",
         "sh", *movie_, testpaths::HostPath(), *clip_, output});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrameCrcs(output), Burn(Track("english.srt"), {}));
    // One standard input cannot serve as both video and subtitles; this is a usage mistake, hence
    // status 2 and not 1.
    const e2e::RunResult both = e2e::RunHost({"burn", "-", "-", output});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("cannot both be the standard input"), std::string::npos) << both.err;
}

TEST_F(TrackBurnTest, ASegmentOfATrackBurnsAsTheSegmentOfItsFile) {
    // The segment runs from 0.8 s to 1.4 s. The English cues last from 0.4 to 0.96 s and from 1.2
    // to 1.6 s, so it starts inside the first and ends inside the second, and both have to be cut
    // alike for track and file.
    const std::vector<std::string> segment = {"--start", "0.8", "--duration", "0.6"};
    std::vector<std::string> withTrack = segment;
    withTrack.insert(withTrack.end(), {"--track", "0"});
    EXPECT_EQ(Burn(*movie_, withTrack), Burn(Track("english.srt"), segment));
}

// Status 1 stands for a well-formed request that the input cannot meet, such as track 7 of three;
// status 2 for a command line that is wrong in itself, such as a choice in no known form or
// --track with a subtitle file.
TEST_F(TrackBurnTest, ATrackThatIsNotThereFailsAndListsTheTracks) {
    // Shared by all the rows, and none of them may create it. A file left by one row would make
    // the later rows fail too.
    const std::string output = *dir_ + "/never.mkv";
    const std::string noSubtitles = *dir_ + "/clip.mkv";
    const std::string junk = *dir_ + "/junk.bin";
    // 3000 equal bytes, which are neither a container nor subtitle text.
    e2e::WriteFile(junk, std::string(3000, '\x07'));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> messages;
    } cases[] = {
        {{"burn", *clip_, *movie_, output, "--track", "7"},
         1,
         {"movie.mkv: no subtitle track matches --track '7'; its subtitle tracks are:",
          "\n  0  subrip  lang=eng  title=\"English\"\n  1  ass  lang=jpn  title=\"Signs\"  "
          "default\n  2  subrip  lang=fre  forced"}},
        {{"burn", *clip_, *movie_, output, "--track", "lang=deu"},
         1,
         {"matches --track 'lang=deu'"}},
        {{"burn", *clip_, *movie_, output, "--track", "english"},
         2,
         {"--track 'english' is none of N, lang=CODE, title=TEXT or forced"}},
        {{"burn", *clip_, noSubtitles, output}, 1, {"clip.mkv: has no subtitle streams"}},
        {{"burn", *clip_, junk, output, "--track", "0"},
         1,
         {"junk.bin: cannot be read as a media or subtitle file"}},
        {{"burn", *clip_, Track("english.srt"), output, "--track", "0"},
         2,
         {"--track chooses among the tracks of a media file"}},
        {{"cues", *movie_, "--track", "7"}, 1, {"no subtitle track matches --track '7'"}},
        {{"tracks", noSubtitles}, 1, {"has no subtitle streams"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const e2e::RunResult run = e2e::RunHost(c.args);
        EXPECT_EQ(run.status, c.status);
        // Errors, the list of tracks included, go to the standard error, so a script that reads
        // the output of a failed command gets nothing.
        EXPECT_EQ(run.out, "");
        for (const std::string& message : c.messages)
            EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_FALSE(e2e::Exists(output));
    }
}

TEST_F(TrackBurnTest, CuesListATrackAsItsFileAndTheReportNamesIt) {
    const e2e::RunResult fromTrack = e2e::RunHost({"cues", *movie_, "--track", "1"});
    const e2e::RunResult fromFile = e2e::RunHost({"cues", Track("signs.ass")});
    ASSERT_EQ(fromTrack.status, 0) << fromTrack.err;
    // Uses the ASS track, whose text has to come out of the container exactly as it is listed from
    // the script file.
    EXPECT_EQ(fromTrack.out, fromFile.out);

    const std::string report = *dir_ + "/report.json";
    const e2e::RunResult run =
        e2e::RunHost({"burn", *clip_, *movie_, *dir_ + "/r.mkv", "--track", "lang=eng", "--quiet",
                      "--report", report, "--encoder", "ffv1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Looked up as literal text, so a change in the report's key order or spacing fails here even
    // if the JSON still means the same.
    EXPECT_NE(e2e::ReadFile(report).find("\"track\": {\"number\": 0, \"codec\": \"subrip\", "
                                         "\"language\": \"eng\", \"title\": \"English\", "
                                         "\"events\": 2}"),
              std::string::npos)
        << e2e::ReadFile(report);
}

TEST_F(TrackBurnTest, AFileOfManyCopiesOfAClipHasEveryEvent) {
    // A one-second clip with one cue, stream-copied end to end 300 times:
    // the events of the whole file are found (the bench has it at 2 GiB).
    constexpr int kCopies = 300;
    const std::string large = *dir_ + "/large.mkv";
    e2e::MakeRepeatedCueClip(large, 700, "mpeg4", "copy", kCopies);

    const e2e::RunResult tracks = e2e::RunHost({"tracks", large});
    ASSERT_EQ(tracks.status, 0) << tracks.err;
    // The language reads und because the track carries no language tag. The count must equal the
    // number of copies, so events that look alike may not be merged.
    EXPECT_EQ(tracks.out, "0  subrip  lang=und  events=" + std::to_string(kCopies) + "\n");
    const e2e::RunResult cues = e2e::RunHost({"cues", large, "--at", "299.5"});
    EXPECT_EQ(cues.out, "format=1 utf16=0 loaded=1\nCue\\n\n") << cues.err;
}

TEST_F(TrackBurnTest, TheFileCarriesItsFontsToStyledDrawing) {
    LoadedTrack loaded;
    std::string error;
    ASSERT_TRUE(LoadTrack(*movie_, "", nullptr, &loaded, &error)) << error;
    // Fatal, because the next lines index the first font.
    ASSERT_EQ(loaded.fonts.size(), 1u);
    EXPECT_EQ(loaded.fonts[0].name, "DejaVuSans.ttf");
    EXPECT_EQ(loaded.fonts[0].data, e2e::ReadFile(testpaths::Fixture("fonts/DejaVuSans.ttf")));
}

// An image track is listed by position and size, as it has no text. The composition at 960 holds
// no images and so ends the first one, which gives 400 to 960; nothing follows the one at 1200, so
// its end is printed as a dash. Its two images share index 1, and images=2 counts the compositions
// that show something, not the three pictures.
TEST_F(TrackBurnTest, CuesListTheImagesOfAnImageTrack) {
    const std::string sup = *dir_ + "/signs.sup";
    const std::vector<pgs::PaletteEntry> palette = {{1, 235, 128, 128, 255}};
    pgs::WriteSup(sup, {{400, 1920, 1080, palette, {pgs::Filled(100, 900, 300, 60, 1)}},
                        {960, 1920, 1080, palette, {}},
                        {1200,
                         1920,
                         1080,
                         palette,
                         {pgs::Filled(10, 20, 64, 32, 1), pgs::Filled(500, 40, 80, 16, 1)}}});
    const e2e::RunResult listing = e2e::RunHost({"cues", sup});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.out,
              "images=2 codec=hdmv_pgs_subtitle\n"
              "0\t400\t960\t[image 300x60 at 100,900]\n"
              "1\t1200\t-\t[image 64x32 at 10,20]\n"
              "1\t1200\t-\t[image 80x16 at 500,40]\n");
    // 500 lies between 400 and 960, so only index 0 is listed, while the header still gives the
    // count for the whole track.
    const e2e::RunResult at = e2e::RunHost({"cues", sup, "--at", "500"});
    EXPECT_EQ(at.out, "images=2 codec=hdmv_pgs_subtitle\n0\t400\t960\t[image 300x60 at 100,900]\n");
    // --drawn works on text and fails here. The message counts 14 events where the listing says
    // images=2: the two numbers count different things.
    const e2e::RunResult drawn = e2e::RunHost({"cues", sup, "--drawn"});
    EXPECT_EQ(drawn.status, 1);
    EXPECT_NE(drawn.err.find("signs.sup: track 0 (hdmv_pgs_subtitle, 14 events) is an image track"),
              std::string::npos)
        << drawn.err;
}

TEST_F(TrackBurnTest, OtherTextFormatsAreReadByTheirContent) {
    const std::string mp4 = *dir_ + "/movie.mp4";
    const e2e::RunResult made = e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
                                                 Track("english.srt"), "-c:s", "mov_text", mp4});
    ASSERT_EQ(made.status, 0) << made.err;
    // WebVTT under a .txt name, so the name gives no hint of the format.
    const std::string vttWithOtherName = *dir_ + "/captions.txt";
    e2e::WriteFile(vttWithOtherName, e2e::ReadFile(Track("cues.vtt")));
    struct Case {
        std::string path;
        // In a listing a line break inside a cue is printed as a backslash and an n, and a
        // backslash is doubled. That keeps each cue on one line, and explains the four backslashes
        // before an7 in the literal below.
        const char* listing;
    } cases[] = {
        {mp4,
         "format=1 utf16=0 loaded=1\n"
         "1\t400\t960\t<i>First</i> cue\\n\n"
         "2\t1200\t1600\tSecond cue\\non two lines\\n\n"},
        {vttWithOtherName,
         "format=1 utf16=0 loaded=1\n"
         "1\t400\t960\tPlain <i>italic</i> <b>bold</b> <u>under</u> <font "
         "color=\"#ffff00\">classed</font>\\n\n"
         "2\t1200\t1600\t{\\\\an7}Top left\\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const e2e::RunResult run = e2e::RunHost({"cues", c.path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.listing);
        const e2e::RunResult tracks = e2e::RunHost({"tracks", c.path});
        // Only the count is matched, as the codec name at the start of the line differs between
        // the two files.
        EXPECT_NE(tracks.out.find("events=2\n"), std::string::npos)
            << tracks.out << "the samples that fill the gaps are no events";
    }
}

TEST_F(TrackBurnTest, AWebVttFileChangesFramesOnlyAtItsCueTimes) {
    const std::vector<uint32_t> plain = FrameCrcs(*clip_);
    const std::vector<uint32_t> burnt = Burn(Track("cues.vtt"), {});
    // Fatal, so the loop cannot index past the end of a shorter burn.
    ASSERT_EQ(burnt.size(), plain.size());
    // Cues over [0.4, 0.96) and [1.2, 1.6): frames 10-23 and 30-39 at 25 fps.
    for (int i = 0; i < kFrames; ++i) {
        const bool shown = (i >= 10 && i <= 23) || (i >= 30 && i <= 39);
        // Checks both directions: a cue's frames must differ from the clip, and the frames outside
        // must be untouched. The ends are exclusive: 0.96 s x 25 is frame 24, which is already
        // clean.
        EXPECT_EQ(burnt[i] != plain[i], shown) << "frame " << i;
    }
}

}  // namespace
