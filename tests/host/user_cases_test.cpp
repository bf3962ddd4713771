// What a new user runs into, end to end: each row makes its inputs the way
// real files are made (clips encoded by ffmpeg, tracks muxed by it,
// subtitle files as editors write them), runs subburn as typed at a shell
// and checks its exit status, what it says and what it wrote.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
}

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

// Runs a table of command lines through one parameterised test. A row's args function builds the
// command, making its input files on the way: Input looks in the shared folder and, if a file is
// missing, calls its maker from Makers, which may ask Input for further files. The program then
// runs, its status and text are compared with the row, and an optional check looks at the files it
// wrote. Files stay in the folder from row to row, so inputs are made once, and a row whose output
// has the name of an input changes what later rows see.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The folder every input and output of the suite lives in.
const std::string& Dir() {
    static const std::string dir = testpaths::MakeTempDir();
    return dir;
}

std::string InDir(const std::string& name) { return Dir() + "/" + name; }

void Ffmpeg(std::vector<std::string> args) {
    // These options go first because they hold for the whole command: ffmpeg does not read the
    // terminal, prints nothing but errors, and replaces an existing file without asking.
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    const e2e::RunResult run = e2e::RunProgram(args);
    // Returns from this function only. The maker that called it goes on, and the test notices the
    // failure once the row's arguments are built.
    ASSERT_EQ(run.status, 0) << run.err;
}

// Declared ahead because the makers call Input and Input calls the makers.
std::string Input(const std::string& name);

// The test pattern at 25 fps encoded by x264 with B-frames and a key frame
// every `gop` frames, as encoders write H.264.
void EncodeH264(const std::string& path, const std::string& size, int seconds, int gop) {
    // The container follows from the extension of the path, so the same call writes MP4 or
    // MPEG-TS. B-frames make decoding order differ from display order, which the seeking and
    // damage rows rely on being handled.
    Ffmpeg({"-f", "lavfi", "-i",
            "testsrc2=size=" + size + ":rate=25:duration=" + std::to_string(seconds), "-c:v",
            "libx264", "-bf", "3", "-g", std::to_string(gop), "-pix_fmt", "yuv420p", path});
}

// The inputs, each made the first time a row asks for it.
const std::map<std::string, std::function<void(const std::string&)>>& Makers() {
    // Maps a file name to the function that writes it at the given path. Building the map runs
    // none of them, which matters: a maker that asked for another input during this initialisation
    // would enter it again. To add an input, add an entry here and name it in a row.
    static const std::map<std::string, std::function<void(const std::string&)>> makers = {
        {"clip.mkv",
         [](const std::string& path) { e2e::MakeClip(path, kWidth, kHeight, 50, false); }},
        {"english.srt",
         [](const std::string& path) {
             e2e::WriteFile(path, e2e::ReadFile(testpaths::Fixture("track/english.srt")));
         }},
        {"french.srt",
         [](const std::string& path) {
             e2e::WriteFile(path, e2e::ReadFile(testpaths::Fixture("track/french.srt")));
         }},
        // An English track flagged default and a French one flagged forced,
        // tagged with the bibliographic code as muxers often do.
        {"tracks.mkv",
         [](const std::string& path) {
             // The file's streams are 0 video, 1 English and 2 French, while its subtitle tracks
             // are 0 English and 1 French. The expected messages use both counts: "track 1" and
             // "subtitle #2" are both the French one.
             Ffmpeg({"-i",
                     Input("clip.mkv"),
                     "-i",
                     Input("english.srt"),
                     "-i",
                     Input("french.srt"),
                     "-map",
                     "0:v",
                     "-map",
                     "1",
                     "-map",
                     "2",
                     "-c",
                     "copy",
                     "-metadata:s:s:0",
                     "language=eng",
                     "-metadata:s:s:1",
                     "language=fre",
                     "-disposition:s:0",
                     "default",
                     "-disposition:s:1",
                     "forced",
                     path});
         }},
        {"unforced.mkv",
         [](const std::string& path) {
             // The English track alone, flagged default, so that a request for forced subtitles
             // finds none.
             Ffmpeg({"-i", Input("clip.mkv"), "-i", Input("english.srt"), "-map", "0:v", "-map",
                     "1", "-c", "copy", "-metadata:s:s:0", "language=eng", "-disposition:s:0",
                     "default", path});
         }},
        {"header.vtt",
         [](const std::string& path) { e2e::WriteFile(path, "WEBVTT\n\nNOTE nothing yet\n"); }},
        // H.264 with B-frames and one key frame in ten seconds, as encoders
        // write it, then copied into MPEG-TS: its first timestamp is not 0.
        {"bframes.mp4", [](const std::string& path) { EncodeH264(path, "320x240", 12, 250); }},
        {"bframes.ts",
         [](const std::string& path) {
             // Copied, not encoded again, so both files hold the same pictures and a preview from
             // one can be compared byte for byte with the other.
             Ffmpeg({"-i", Input("bframes.mp4"), "-c", "copy", path});
         }},
        {"whole.ts", [](const std::string& path) { EncodeH264(path, "640x360", 6, 50); }},
        // Cut on a packet boundary, as a recording that stopped: the last
        // frame decodes with errors, and no packet is broken.
        {"cut.ts",
         [](const std::string& path) {
             const std::string whole = e2e::ReadFile(Input("whole.ts"));
             // A transport stream packet has 188 bytes; dividing and multiplying by it rounds down
             // to a whole packet. A file of 1000000 bytes gives 800000 after the four fifths, then
             // 4255 packets, or 799940 bytes.
             e2e::WriteFile(path, whole.substr(0, whole.size() * 4 / 5 / 188 * 188));
         }},
        // Payload bytes garbled in forty packets halfway through.
        {"garbled.ts",
         [](const std::string& path) {
             std::string bytes = e2e::ReadFile(Input("whole.ts"));
             // Rounded down to the start of a packet, so that the offsets below count from a
             // packet header.
             const size_t middle = bytes.size() / 2 / 188 * 188;
             // Touches every third packet, the last one 117 packets past the middle, so the file
             // needs at least that many after it. Bytes 0 to 19 stay as they are, which leaves the
             // 4-byte header and its sync byte readable: the stream still splits into packets and
             // the damage shows up in the decoder. XOR with a nonzero value changes each byte it
             // is applied to.
             for (size_t packet = 0; packet < 40; ++packet)
                 for (size_t i = 20; i < 120; ++i) bytes[middle + packet * 3 * 188 + i] ^= 0x5a;
             e2e::WriteFile(path, bytes);
         }},
        // HDR10 from x265 as it usually is: the levels in the stream's SEI
        // only, none in the container.
        {"hdr.mkv",
         [](const std::string& path) {
             // The luminance in master-display is given in units of 0.0001 cd/m2, so L(10000000,1)
             // is a peak of 1000. max-cll gives 1000 for the brightest pixel and 400 for the frame
             // average. The checks of the burnt file look for these same numbers.
             Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v",
                     "libx265", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
                     "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-x265-params",
                     "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)"
                     "R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400",
                     path});
         }},
        // HDR10 tagged as PQ whose encoder wrote no levels at all.
        {"hdr-bare.mkv",
         [](const std::string& path) {
             // The same colour tags as above without the hdr10, master-display and max-cll
             // settings, so there is a PQ description and no level to keep.
             Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v",
                     "libx265", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
                     "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-x265-params",
                     "log-level=error", path});
         }},
        {"keep.mp4", [](const std::string& path) { e2e::WriteFile(path, "my notes\n"); }},
        {"signs.ass",
         [](const std::string& path) {
             e2e::WriteFile(path, e2e::ReadFile(testpaths::Fixture("track/signs.ass")));
         }},
        // The same script saved as .srt, and MPL2 too, as download sites
        // name files.
        {"signs.srt",
         [](const std::string& path) { e2e::WriteFile(path, e2e::ReadFile(Input("signs.ass"))); }},
        {"mpl2.srt",
         [](const std::string& path) {
             // MPL2 counts in tenths of a second and breaks lines with a bar: [30][45] is 3000 to
             // 4500 ms, and Second|line is two lines.
             e2e::WriteFile(path, "[0][25]Hello MPL2\n[30][45]Second|line\n[50][70]Third\n");
         }},
        {"styled.vtt",
         [](const std::string& path) {
             // Each block to be skipped holds a word that neither cue contains (color, comment,
             // id:top), so a block leaking into the listing can be told from the cues.
             e2e::WriteFile(path,
                            "WEBVTT\n\nSTYLE\n::cue {\n  color: yellow;\n}\n\n"
                            "NOTE a comment\nover two lines\n\n"
                            "REGION\nid:top\nwidth:40%\n\n"
                            "00:00:00.200 --> 00:00:00.900\nHello there\n\n"
                            "00:00:01.000 --> 00:00:01.800\nSecond cue\n");
         }},
    };
    return makers;
}

// The path of input `name`, made when it is not there yet.
std::string Input(const std::string& name) {
    const std::string path = InDir(name);
    // A file that exists is used as it is, whatever wrote it. A name without a maker makes at()
    // throw std::out_of_range, which fails the row. Makers nest: cut.ts first makes whole.ts.
    if (!e2e::Exists(path)) Makers().at(name)(path);
    return path;
}

// The HDR levels of the video stream of the file at `path`, as its
// container records them: "MaxCLL/MaxFALL max-luminance", or "" for each
// missing part.
std::string ContainerHdrLevels(const std::string& path) {
    AVFormatContext* format = nullptr;
    // The file is opened but its streams are not probed further, so levels that sit only in the
    // coded video are not looked for. An unreadable file gives a word no row expects, which keeps
    // it apart from a file without levels.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return "unreadable";
    std::string levels;
    // Negative when there is no video stream; the result is then the empty string.
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream* stream = format->streams[video];
        size_t size = 0;
        const uint8_t* light =
            av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        // The size is tested before the cast, since a shorter record would be read past its end.
        if (light && size >= sizeof(AVContentLightMetadata)) {
            const auto* record = reinterpret_cast<const AVContentLightMetadata*>(light);
            levels += std::to_string(record->MaxCLL) + "/" + std::to_string(record->MaxFALL);
        }
        const uint8_t* display =
            av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        if (display && size >= sizeof(AVMasteringDisplayMetadata)) {
            const auto* record = reinterpret_cast<const AVMasteringDisplayMetadata*>(display);
            // The luminance fields hold values only when this flag is set. The maximum is a
            // fraction, and 10000000/10000 prints as 1000.000000, with a space before it to part
            // it from the light levels.
            if (record->has_luminance)
                levels += " " + std::to_string(av_q2d(record->max_luminance));
        }
    }
    // The side data belongs to the stream and goes away here; by now the values have been copied
    // into the string.
    avformat_close_input(&format);
    return levels;
}

// The subtitle streams of the file at `path`, one line each:
// "CODEC|LANGUAGE|default=D|forced=F".
std::string SubtitleStreams(const std::string& path) {
    // p=0 drops the section name and nk=0 keeps the keys, which gives the key=value form the rows
    // compare. The exit status is not looked at: a failed probe shows as text that does not match.
    return e2e::RunProgram({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries",
                            "stream=codec_name:stream_tags=language:stream_disposition=default,"
                            "forced",
                            "-of", "compact=p=0:nk=0", path})
        .out;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A burn of the input `video` with the input `subtitles` into `output`,
// and `extra`.
std::vector<std::string> BurnOf(const std::string& video, const std::string& subtitles,
                                const std::string& output,
                                const std::vector<std::string>& extra = {}) {
    // The two inputs are made here if they are missing, while the output is only named. Call this
    // from a row's args function, when the test is running, and not while the table is being
    // built.
    std::vector<std::string> args = {"burn", Input(video), Input(subtitles), InDir(output)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The same of the clip.
std::vector<std::string> BurnArgs(const std::string& subtitles, const std::string& output,
                                  const std::vector<std::string>& extra = {}) {
    return BurnOf("clip.mkv", subtitles, output, extra);
}

// args is a function and not a list, because the table is filled before main runs: a plain list
// would make all the inputs at program start, even for rows that a filter leaves out.
struct UserCase {
    const char* name;
    std::function<std::vector<std::string>()> args;
    // In these rows 0 is a run that finished, with warnings or without, 1 an input that cannot
    // give what was asked, and 2 a mistake in the command line.
    int status;
    std::vector<std::string> said;     // each on stdout or stderr
    std::vector<std::string> notSaid;  // none of them anywhere
    // What else the row checks, of the run and of what it wrote.
    std::function<void(const e2e::RunResult&)> check;
};

// googletest finds this by its name and argument type and uses it to print the parameter;
// otherwise it would dump the bytes of the struct.
void PrintTo(const UserCase& c, std::ostream* out) { *out << c.name; }

class UserCaseTest : public ::testing::TestWithParam<UserCase> {};

TEST_P(UserCaseTest, RunsAsAUserExpects) {
    const UserCase& c = GetParam();
    const std::vector<std::string> args = c.args();
    // Failures inside makers do not unwind to this point, so they are looked for here, before the
    // program runs on inputs that were never made.
    ASSERT_FALSE(HasFatalFailure());
    const e2e::RunResult run = e2e::RunHost(args);
    // Joined so that a row need not say which stream a message goes to. A row that cares, such as
    // the preset one, looks at run.err in its check.
    const std::string all = run.out + run.err;
    EXPECT_EQ(run.status, c.status) << all;
    for (const std::string& text : c.said) EXPECT_NE(all.find(text), std::string::npos) << text;
    for (const std::string& text : c.notSaid)
        EXPECT_EQ(all.find(text), std::string::npos) << text << "\n" << all;
    // A row with nullptr has an empty function, and calling that would throw.
    if (c.check) c.check(run);
}

const UserCase kCases[] = {
    {"WebVttStyleRegionAndNoteBlocksAreSkipped",
     [] {
         return std::vector<std::string>{"cues", Input("styled.vtt"), "--drawn"};
     },
     0,
     {"encoding=UTF-8\n", "\t200\t900\tHello there\\n", "\t1000\t1800\tSecond cue\\n"},
     {"color", "comment", "id:top"},
     nullptr},
    {"AWebVttFileWithoutCuesIsAsciiNotALocaleCodePage",
     [] {
         // The file has a header and a note but no cue, so --allow-empty is needed for the burn to
         // go through and reach the message about the encoding.
         return BurnArgs("header.vtt", "e.mkv", {"--allow-empty", "--encoder", "ffv1"});
     },
     0,
     {"read as UTF-8 (ASCII only"},
     {"1252"},
     nullptr},
    {"AnUnknownPresetIsAUsageMistakeSaidOnce",
     [] {
         // The preset has to be refused before the encoder sees it; otherwise x264 would add its
         // own lines and the name would be said more than once.
         return BurnArgs("english.srt", "p.mp4", {"--preset", "fastest"});
     },
     2,
     {"has no preset 'fastest' (ultrafast, "},
     {"x264 [error]", "[libx264 @"},
     [](const e2e::RunResult& run) { EXPECT_EQ(Count(run.err, "fastest"), 1u) << run.err; }},
    {"AnUnknownEncoderIsAUsageMistake",
     [] {
         return BurnArgs("english.srt", "e.mp4", {"--encoder", "libx266"});
     },
     2,
     {"unknown video encoder 'libx266'"},
     {},
     nullptr},
    {"AnOutputWithoutAKnownContainerIsAUsageMistakeInTheHostsWords",
     [] { return BurnArgs("english.srt", "noextension"); },
     2,
     {"cannot tell the container format from the name"},
     {"[NULL @", "Unable to find a suitable output format"},
     nullptr},
    {"ALanguageIsFoundByItsTwoLetterCode",
     [] {
         // The track is tagged fre, so fr matches only if the codes of one language are treated as
         // equal; the next row does the same with fra. The French cue lasts from 200 to 800 ms, so
         // 500 falls inside it.
         return std::vector<std::string>{"cues", Input("tracks.mkv"), "--track", "lang=fr", "--at",
                                         "500"};
     },
     0,
     {"Premier"},
     {},
     nullptr},
    {"ALanguageIsFoundByItsTerminologicalCode",
     [] {
         return std::vector<std::string>{"cues", Input("tracks.mkv"), "--track", "lang=fra", "--at",
                                         "500"};
     },
     0,
     {"Premier"},
     {},
     nullptr},
    {"ForcedOnlyReadsTheTextTrackFlaggedForced",
     [] {
         // Without --forced-only the English track would be taken, as it is flagged default; the
         // forced flag has to win over it.
         return BurnArgs("tracks.mkv", "f.mkv", {"--forced-only", "--encoder", "ffv1"});
     },
     0,
     {"subtitles from track 1 (subrip, fre, 1 events)"},
     {},
     nullptr},
    {"ForcedOnlyWithoutAForcedTrackStopsAndListsTheTracks",
     [] { return BurnArgs("unforced.mkv", "u.mkv", {"--forced-only"}); },
     1,
     {"no text track flagged forced", "\n  0  subrip  lang=eng  default"},
     {"wrote"},
     [](const e2e::RunResult&) { EXPECT_FALSE(e2e::Exists(InDir("u.mkv"))); }},
    {"ForcedOnlyInAnotherLanguageThanTheForcedTrackStops",
     [] {
         // Both conditions must hold for one track: lang=en matches track 0, which is not forced,
         // and the forced track is French.
         return BurnArgs("tracks.mkv", "g.mkv", {"--forced-only", "--track", "lang=en"});
     },
     1,
     {"that matches --track 'lang=en'", "1  subrip  lang=fre  forced"},
     {},
     nullptr},
    {"ForcedOnlyOnASubtitleFileIsAUsageMistake",
     [] { return BurnArgs("french.srt", "h.mkv", {"--forced-only"}); },
     2,
     {"is read as a subtitle file, which has no such flag"},
     {},
     nullptr},
    {"PreviewOfAStreamCopyInTransportStreamLandsOnTheAskedFrame",
     [] {
         // The time counts from the start of the video and not from the stream's own first
         // timestamp. The English cues are over by 1.6 s, so the picture at 2 s carries no text,
         // and a difference from the MP4 preview points to the wrong frame.
         return std::vector<std::string>{
             "preview", Input("bframes.ts"), Input("english.srt"), InDir("ts.png"), "--at", "2"};
     },
     0,
     {"the frame at 0:00:02.000"},
     {},
     [](const e2e::RunResult&) {
         const e2e::RunResult source =
             e2e::RunHost({"preview", Input("bframes.mp4"), Input("english.srt"), InDir("mp4.png"),
                           "--at", "2"});
         ASSERT_EQ(source.status, 0) << source.err;
         EXPECT_EQ(e2e::ReadFile(InDir("ts.png")), e2e::ReadFile(InDir("mp4.png")));
     }},
    {"ATransportStreamCutOnAPacketBoundaryEndedEarly",
     [] {
         // A recording that stops early is still burnt, with status 0 and a warning. Decoder
         // messages must come under the program's own name and not in FFmpeg's form with an
         // address.
         return BurnOf("cut.ts", "english.srt", "cut.mkv", {"--encoder", "ffv1"});
     },
     0,
     {"'" + InDir("cut.ts") + "' ended early", "subburn: h264: "},
     {"[h264 @"},
     nullptr},
    {"FramesDecodedWithErrorsAreDamage",
     [] {
         // The last digit of the second is left open, as the row does not fix which frame first
         // shows the damage; any time in the six-second clip fits.
         return BurnOf("garbled.ts", "english.srt", "garbled.mkv", {"--encoder", "ffv1"});
     },
     0,
     {"is damaged at 0:00:0", "decoded with errors"},
     {"[h264 @"},
     nullptr},
    {"HdrLevelsCarriedOnlyInTheStreamAreKept",
     [] { return BurnOf("hdr.mkv", "english.srt", "hdr-out.mkv"); },
     0,
     {"mastering display and content light levels kept"},
     {},
     [](const e2e::RunResult&) {
         // Shows that the source's container has no levels, so those found in the output were
         // taken from the video stream and written by the burn.
         EXPECT_EQ(ContainerHdrLevels(InDir("hdr.mkv")), "");
         EXPECT_EQ(ContainerHdrLevels(InDir("hdr-out.mkv")), "1000/400 1000.000000");
         // The stream's own SEI, as players read it from MPEG-TS.
         const e2e::RunResult frame = e2e::RunProgram(
             {"ffprobe", "-v", "error", "-select_streams", "v", "-read_intervals", "%+#1",
              "-show_entries", "frame_side_data=max_content,max_average,max_luminance", "-of",
              "csv=p=0", InDir("hdr-out.mkv")});
         // Reads the first packet's frame, so the levels must be there from the start, in the
         // stream as well as in the container.
         EXPECT_NE(frame.out.find("1000,400"), std::string::npos) << frame.out;
         EXPECT_NE(frame.out.find("10000000/10000"), std::string::npos) << frame.out;
     }},
    {"TheBurntTrackIsLeftOutAndTheOthersKeepTheirFlags",
     [] {
         // The same file is both video and subtitle source, so the track that is burnt is also one
         // the output would otherwise carry, and viewers would see its text twice.
         return BurnOf("tracks.mkv", "tracks.mkv", "burnt.mkv",
                       {"--encoder", "ffv1", "--report", InDir("burnt.json")});
     },
     0,
     {"subtitle #1 (subrip, eng) is left out: it is burnt into the picture"},
     {"warning"},
     [](const e2e::RunResult&) {
         EXPECT_EQ(
             SubtitleStreams(InDir("burnt.mkv")),
             "codec_name=subrip|disposition:default=0|disposition:forced=1|tag:language=fre\n");
         const std::string report = e2e::ReadFile(InDir("burnt.json"));
         // The delimiter x is needed because the text itself holds a closing bracket followed by a
         // quote, which would end a plain raw string.
         EXPECT_NE(report.find(R"x("dropped": ["subtitle #1 (subrip, eng)"])x"), std::string::npos)
             << report;
         EXPECT_NE(report.find(R"x("kept": ["subtitle #2 (subrip, fre)"])x"), std::string::npos)
             << report;
     }},
    {"KeepBurntTrackKeepsItWithoutItsDefaultFlag",
     [] {
         return BurnOf("tracks.mkv", "tracks.mkv", "kept.mkv",
                       {"--encoder", "ffv1", "--keep-burnt-track"});
     },
     0,
     {},
     {"left out"},
     [](const e2e::RunResult&) {
         // The English track stays but loses its default flag, so that players do not show it over
         // the same text in the picture. The forced flag of the French one is untouched.
         EXPECT_EQ(
             SubtitleStreams(InDir("kept.mkv")),
             "codec_name=subrip|disposition:default=0|disposition:forced=0|tag:language=eng\n"
             "codec_name=subrip|disposition:default=0|disposition:forced=1|tag:language=fre\n");
     }},
    {"Mp4KeepsTextTracksAsMovText",
     [] { return BurnOf("tracks.mkv", "english.srt", "text.mp4"); },
     0,
     {"subtitle #2 (subrip, fre) is kept as mov_text"},
     {"cannot hold"},
     [](const e2e::RunResult&) {
         // The burnt subtitles come from a separate file here, so neither track is dropped and
         // both flags survive the change of codec.
         EXPECT_EQ(
             SubtitleStreams(InDir("text.mp4")),
             "codec_name=mov_text|disposition:default=1|disposition:forced=0|tag:language=eng\n"
             "codec_name=mov_text|disposition:default=0|disposition:forced=1|tag:language=fre\n");
         // Turned back into SRT to check the text and times themselves, since the list of streams
         // would look the same for empty tracks.
         const e2e::RunResult french = e2e::RunProgram(
             {"ffmpeg", "-v", "error", "-i", InDir("text.mp4"), "-map", "0:s:1", "-f", "srt", "-"});
         EXPECT_EQ(french.out, "1\n00:00:00,200 --> 00:00:00,800\nPremier\n\n");
     }},
    {"TheHdrNoteNamesOnlyWhatIsKept",
     [] { return BurnOf("hdr-bare.mkv", "english.srt", "bare-out.mkv"); },
     0,
     {"its colour description kept;"},
     {"mastering display", "content light"},
     nullptr},
    {"AnExistingOutputThatIsNoVideoIsKept",
     [] {
         // Makes the text file under the very path the burn will write to; BurnArgs itself does
         // not create outputs. The next row replaces this file with a video, and Input does not
         // make it again, so this row has to run before that one.
         Input("keep.mp4");
         return BurnArgs("english.srt", "keep.mp4");
     },
     2,
     {"exists and is not a video: it is kept (--force replaces it)"},
     {},
     [](const e2e::RunResult&) { EXPECT_EQ(e2e::ReadFile(InDir("keep.mp4")), "my notes\n"); }},
    {"ForceReplacesAnOutputThatIsNoVideo",
     [] {
         Input("keep.mp4");
         return BurnArgs("english.srt", "keep.mp4", {"--force"});
     },
     0,
     {"wrote '"},
     {},
     [](const e2e::RunResult&) {
         // That frames decode shows the notes were replaced by a real video and not merely
         // removed.
         EXPECT_FALSE(e2e::DecodeFile(InDir("keep.mp4")).frames.empty());
     }},
    {"AssInASrtIsReadByContentWithItsStyles",
     [] {
         return BurnArgs("signs.srt", "signs-srt.mkv", {"--encoder", "ffv1"});
     },
     0,
     {"is read by its content, as ass", "the file's own, drawn by libass"},
     {},
     [](const e2e::RunResult&) {
         // Burns the same script under its proper name; equal frames then show that the .srt name
         // cost neither styles nor positions.
         const e2e::RunResult direct =
             e2e::RunHost(BurnArgs("signs.ass", "signs-ass.mkv", {"--encoder", "ffv1"}));
         ASSERT_EQ(direct.status, 0) << direct.err;
         std::vector<uint32_t> fromSrt, fromAss;
         for (const auto& frame : e2e::DecodeFile(InDir("signs-srt.mkv")).frames)
             fromSrt.push_back(frame.crc);
         for (const auto& frame : e2e::DecodeFile(InDir("signs-ass.mkv")).frames)
             fromAss.push_back(frame.crc);
         EXPECT_EQ(fromSrt, fromAss);
         // Two outputs without frames would also be equal, so the list must not be empty.
         EXPECT_NE(fromSrt, std::vector<uint32_t>{});
     }},
    {"Mpl2InASrtIsReadByContent",
     [] {
         // The tenths of the file must come out as milliseconds, [0][25] as 0 to 2500, with the
         // bar as a line break. The file is simply read as MPL2, so a mere hint that it looks like
         // it would be wrong.
         return std::vector<std::string>{"cues", Input("mpl2.srt"), "--drawn"};
     },
     0,
     {"\t0\t2500\tHello MPL2\\n", "\t3000\t4500\tSecond\\nline\\n"},
     {"looks like MPL2"},
     nullptr},
};

// Names each test after its row instead of its index, so a filter keeps its meaning when rows are
// added. Row names must therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, UserCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UserCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
