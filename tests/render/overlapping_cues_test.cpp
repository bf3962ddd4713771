// Cues on screen together, drawn in the plain look each on its own and
// compared with libass (the styled look) drawing the same cues in a matched
// style: the same face and size, the same margins and outline. Their text
// masks, widened by 2 pixels, must overlap, and a line on screen must not
// move while another comes or goes. The plain look's frames are kept in
// tests/fixtures/render/overlapping_cues; to renew them after a deliberate
// change, run the suite with SUBBURN_PNG_DIR set, look at the pictures it
// writes there (libass's beside them) and copy the plain ones over.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render_fixtures.h"
#include "support/hook_test_fixture.h"
#include "support/test_paths.h"

using rendertest::YuvFrame;

namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr uint8_t kGrey = 100;  // the frames' luma
// The plain look's style: -fh 18 is an em of 23 pixels.
constexpr int kPoints = 18, kEm = 23, kOutline = 2, kTextBottom = 330, kInset = 32;
constexpr int kStepMs = 250;  // frames are drawn this far apart, from 0

struct Cue {
    int startMs, endMs;
    std::string text;  // SubRip markup
};

struct Row {
    const char* name;
    std::vector<Cue> cues;
    int atMs;  // the frame compared
    // A cue on screen alone at stayAloneMs is on screen with others at
    // stayTogetherMs: its rows must be the same in both frames. -1: none.
    int stayAloneMs = -1, stayTogetherMs = -1;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"sign_over_dialogue",
         {{0, 4000, "{\\an8}THE SIGN ON THE WALL"}, {1000, 4000, "Where did you find it?"}},
         2000,
         500,
         2000},
        {"dialogue_under_sign",
         {{0, 4000, "Where did you find it?"}, {1000, 4000, "{\\an8}THE SIGN ON THE WALL"}},
         2000,
         500,
         2000},
        {"two_bottom_cues",
         {{0, 4000, "The first speaker talks"}, {1000, 4000, "And the second one answers"}},
         2000,
         500,
         2000},
        {"three_bottom_cues",
         {{0, 5000, "One comes first"}, {1000, 5000, "Two comes next"}, {2000, 5000, "Three last"}},
         3000,
         500,
         3000},
        {"three_places",
         {{0, 4000, "{\\an7}top left"},
          {0, 4000, "{\\an3}bottom right"},
          {0, 4000, "Nobody placed this one"}},
         1000},
        {"cue_leaves_another_stays",
         {{0, 2000, "The first line leaves"}, {1000, 4000, "The second line stays"}},
         3000,
         3000,
         1500},
        {"unclosed_italic",
         {{0, 4000, "<i>Italic left open"}, {1000, 4000, "Upright in the next cue"}},
         2000,
         500,
         2000},
        {"two_top_signs",
         {{0, 4000, "{\\an8}The first sign"}, {1000, 4000, "{\\an8}A second sign below it"}},
         2000,
         500,
         2000},
        {"two_cues_at_once", {{0, 4000, "Short one"}, {0, 4000, "A much longer second cue"}}, 1000},
        {"two_line_cue", {{0, 4000, "A single cue\nof two lines"}}, 1000},
    };
    return rows;
}

std::string Timestamp(int ms, char fraction) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d:%02d:%02d%c%02d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, fraction, ms % 1000 / 10);
    return text;
}

std::string SrtOf(const Row& row) {
    std::string srt;
    int number = 1;
    for (const Cue& cue : row.cues) {
        srt += std::to_string(number++) + "\n0" + Timestamp(cue.startMs, ',') + "0 --> 0" +
               Timestamp(cue.endMs, ',') + "0\n" + cue.text + "\n\n";
    }
    return srt;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// libass's font size is the face's Windows ascent plus descent, the plain
// look's em: the size whose em is kEm pixels.
double LibassFontSize() {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double size = 0;
    if (FT_Init_FreeType(&library) == 0) {
        if (FT_New_Face(library, testpaths::Fixture("fonts/DejaVuSans.ttf").c_str(), 0, &face) ==
            0) {
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2) size = kEm * double(os2->usWinAscent + os2->usWinDescent) / face->units_per_EM;
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    return size;
}

// The same cues as a script in the matched style: the bottom of the last
// line where the plain look puts it (u + 2 rows above -fy), the top of a
// top cue's first line too.
std::string AssOf(const Row& row) {
    char style[256];
    std::snprintf(style, sizeof(style),
                  "Style: Default,DejaVu Sans,%.2f,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,"
                  "0,0,0,0,100,100,0,0,1,%d,0,2,%d,%d,%d,1\n",
                  LibassFontSize(), kOutline, kInset, kInset,
                  kHeight - (kTextBottom - kOutline - 2));
    std::string ass = "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(kWidth) +
                      "\nPlayResY: " + std::to_string(kHeight) +
                      "\nWrapStyle: 0\nScaledBorderAndShadow: yes\n\n[V4+ Styles]\n"
                      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                      "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, "
                      "ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
                      "MarginR, MarginV, Encoding\n" +
                      std::string(style) +
                      "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                      "MarginV, Effect, Text\n";
    for (const Cue& cue : row.cues) {
        std::string text = Replaced(Replaced(cue.text, "<i>", "{\\i1}"), "\n", "\\N");
        // The plain look puts the first line of a top cue u rows below the
        // row as far from the top as -fy is from the bottom.
        const bool top = text.rfind("{\\an7}", 0) == 0 || text.rfind("{\\an8}", 0) == 0 ||
                         text.rfind("{\\an9}", 0) == 0;
        const int marginV = top ? kHeight - kTextBottom + kOutline : 0;
        ass += "Dialogue: 0," + Timestamp(cue.startMs, '.') + "," + Timestamp(cue.endMs, '.') +
               ",Default,,0,0," + std::to_string(marginV) + ",," + text + "\n";
    }
    return ass;
}

struct Mask {
    std::vector<bool> set;
    bool At(int x, int y) const { return set[static_cast<size_t>(y) * kWidth + x]; }
};

Mask TextMask(const YuvFrame& frame) {
    Mask mask{std::vector<bool>(static_cast<size_t>(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            mask.set[static_cast<size_t>(y) * kWidth + x] = std::abs(frame.Luma(x, y) - kGrey) > 12;
        }
    }
    return mask;
}

Mask Dilated(const Mask& mask, int reach) {
    Mask wide{std::vector<bool>(mask.set.size())};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!mask.At(x, y)) continue;
            for (int j = std::max(0, y - reach); j <= std::min(kHeight - 1, y + reach); ++j) {
                for (int k = std::max(0, x - reach); k <= std::min(kWidth - 1, x + reach); ++k) {
                    wide.set[static_cast<size_t>(j) * kWidth + k] = true;
                }
            }
        }
    }
    return wide;
}

double IntersectionOverUnion(const Mask& a, const Mask& b) {
    int64_t both = 0, either = 0;
    for (size_t i = 0; i < a.set.size(); ++i) {
        both += a.set[i] && b.set[i];
        either += a.set[i] || b.set[i];
    }
    return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

// The rows [first, last] that hold text.
std::pair<int, int> InkedRows(const Mask& mask) {
    int first = kHeight, last = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!mask.At(x, y)) continue;
            first = std::min(first, y);
            last = std::max(last, y);
        }
    }
    return {first, last};
}

class OverlappingCuesTest : public HookTestFixture {
  protected:
    void SetUp() override {
        HookTestFixture::SetUp();
        ASSERT_TRUE(rendertest::FontsPinned());
    }

    // The frames of one look at every kStepMs from `firstMs` up to `lastMs`,
    // drawn in turn by one instance, as a burn draws them.
    std::vector<YuvFrame> Frames(const std::string& name, const std::string& contents,
                                 std::vector<std::string> options, int lastMs, int firstMs = 0) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        options.insert(options.end(), {"-width", std::to_string(kWidth), "-height",
                                       std::to_string(kHeight), "-file", path, "-quiet", "1"});
        Configure(options);
        std::vector<YuvFrame> frames;
        for (int ms = firstMs; ms <= lastMs; ms += kStepMs) {
            frames.emplace_back(kWidth, kHeight, kGrey);
            YuvFrame& frame = frames.back();
            AVPicture picture{};
            for (int plane = 0; plane < 3; ++plane) {
                picture.data[plane] = frame.planes[plane];
                picture.linesize[plane] = frame.lineSizes[plane == 0 ? 0 : 1];
            }
            HookProcess(context_, &picture, PIX_FMT_YUV420P, kWidth, kHeight, int64_t{ms} * 1000);
        }
        return frames;
    }

    std::vector<YuvFrame> Plain(const Row& row, bool apart, int lastMs, int firstMs = 0) {
        return Frames(std::string(row.name) + ".srt", SrtOf(row),
                      {"-fn", "DejaVu Sans", "-fw", "400", "-fh", std::to_string(kPoints),
                       "-lwidth", std::to_string(kOutline), "-fy", std::to_string(kTextBottom),
                       "-margin", std::to_string(kInset - 10), "-apart", apart ? "1" : "0"},
                      lastMs, firstMs);
    }

    std::vector<YuvFrame> Libass(const Row& row, int lastMs) {
        return Frames(std::string(row.name) + ".ass", AssOf(row), {"-styled", "1"}, lastMs);
    }

    const std::string dir_ = testpaths::MakeTempDir();
};

const YuvFrame& At(const std::vector<YuvFrame>& frames, int ms) {
    return frames[static_cast<size_t>(ms / kStepMs)];
}

// The share of the text pixels of the cue alone that are the same, text
// and all, in the frame that shows it with others, over the rows it takes.
double StayingShare(const std::vector<YuvFrame>& frames, const Row& row) {
    const YuvFrame& alone = At(frames, row.stayAloneMs);
    const YuvFrame& together = At(frames, row.stayTogetherMs);
    const Mask mask = TextMask(alone);
    int64_t inked = 0, same = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!mask.At(x, y)) continue;
            ++inked;
            same += alone.Luma(x, y) == together.Luma(x, y);
        }
    }
    return inked == 0 ? 0.0 : static_cast<double>(same) / inked;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TEST_F(OverlappingCuesTest, EachCueLiesWhereLibassPutsItAndStaysPut) {
    ASSERT_GT(LibassFontSize(), kEm);
    std::vector<double> apartScores;
    std::printf("%-26s %8s %8s %10s %10s\n", "row", "joined", "apart", "stay/join", "stay/apart");
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const int lastMs = std::max(row.atMs, std::max(row.stayAloneMs, row.stayTogetherMs));
        const std::vector<YuvFrame> libass = Libass(row, lastMs);
        const std::vector<YuvFrame> joined = Plain(row, false, lastMs);
        const std::vector<YuvFrame> apart = Plain(row, true, lastMs);
        const Mask reference = Dilated(TextMask(At(libass, row.atMs)), 2);
        ASSERT_GT(InkedRows(reference).second, 0) << "libass drew the cues";
        const double joinedScore =
            IntersectionOverUnion(Dilated(TextMask(At(joined, row.atMs)), 2), reference);
        const double apartScore =
            IntersectionOverUnion(Dilated(TextMask(At(apart, row.atMs)), 2), reference);
        apartScores.push_back(apartScore);
        EXPECT_GE(apartScore, 0.75);
        const bool stays = row.stayAloneMs >= 0;
        const double joinedStay = stays ? StayingShare(joined, row) : 1.0;
        const double apartStay = stays ? StayingShare(apart, row) : 1.0;
        std::printf("%-26s %8.2f %8.2f %10.2f %10.2f\n", row.name, joinedScore, apartScore,
                    joinedStay, apartStay);
        EXPECT_EQ(apartStay, 1.0) << "the line on screen moved";
        // An instance that draws this frame alone (a preview, or one of the
        // instances that take turns on the frames of a burn) draws it alike.
        EXPECT_TRUE(Plain(row, true, row.atMs, row.atMs).front().luma == At(apart, row.atMs).luma);

        rendertest::DumpLumaPng(At(libass, row.atMs), std::string(row.name) + "-libass");
        rendertest::DumpLumaPng(At(apart, row.atMs), row.name);
        int width = 0, height = 0;
        const std::vector<uint8_t> kept = rendertest::ReadPngLuma(
            testpaths::Fixture(std::string("render/overlapping_cues/") + row.name + ".png"), &width,
            &height);
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        int64_t differing = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                differing += std::abs(At(apart, row.atMs).Luma(x, y) -
                                      kept[static_cast<size_t>(y) * kWidth + x]) > 16;
            }
        }
        EXPECT_LE(differing, kWidth * kHeight / 200) << "the frame kept in the fixtures";
    }
    EXPECT_GE(Median(apartScores), 0.85);
}

// One cue at a time, whatever it holds, is drawn as the joined answer draws
// it, byte for byte: cues back to back (the end of one the start of the
// next), placed, styled, of two lines, wrapped, empty, with and without
// boxes behind the lines.
TEST_F(OverlappingCuesTest, CuesThatNeverShareAFrameAreDrawnAsTheJoinedAnswer) {
    const Row row{"one_at_a_time",
                  {{0, 1000, "Plain bottom line"},
                   {1000, 1500, "{\\an8}<b>A bold sign</b> at the top"},
                   {1500, 2000, "{\\an7}Left\nand <font color=\"#ff0000\">red</font>"},
                   {2250, 2750, "{\\an5}<i>In the middle"},
                   {2750, 3000,
                    "A line long enough to wrap at this size, since it goes on and on "
                    "past the right margin of the frame"},
                   {3000, 3250, "<i></i>"},
                   {3250, 3750, "{\\an3}Two lines\nat the right"}},
                  3750};
    for (const std::vector<std::string>& box :
         {std::vector<std::string>{}, std::vector<std::string>{"-box", "black@60"}}) {
        SCOPED_TRACE(box.empty() ? "no boxes" : "boxes");
        auto frames = [&](bool apart) {
            std::vector<std::string> options = box;
            options.insert(options.end(),
                           {"-fh", std::to_string(kPoints), "-fy", std::to_string(kTextBottom),
                            "-apart", apart ? "1" : "0"});
            return Frames(std::string(row.name) + ".srt", SrtOf(row), options, row.atMs);
        };
        const std::vector<YuvFrame> joined = frames(false);
        const std::vector<YuvFrame> apart = frames(true);
        int inked = 0;
        for (size_t i = 0; i < joined.size(); ++i) {
            SCOPED_TRACE(i * kStepMs);
            EXPECT_TRUE(joined[i].luma == apart[i].luma && joined[i].cb == apart[i].cb &&
                        joined[i].cr == apart[i].cr);
            inked += InkedRows(TextMask(apart[i])).second >= 0;
        }
        EXPECT_EQ(inked, 13) << "every frame but those at 2 s, 3 s and after 3.75 s shows text";
    }
}

}  // namespace
