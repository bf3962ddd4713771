// preview --sheet: one thumbnail per cue, each the frame preview --at shows
// at the middle of its cue, scaled down, as the burn draws it; and the
// command's refusals.

#include "host/media/contact_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

// Even in both directions, so that each pixel of a half-size thumbnail is the mean of a whole 2x2
// block: its last column, 319, reads columns 638 and 639.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
const std::string kCues = testpaths::Fixture("host/sheet_cues.srt");
// The middles of the fixture's three cues.
const char* const kMiddles[] = {"0.6", "1.8", "3.0"};

// Gives each test its own directory and a silent clip of 100 frames, 4 s at 25 frames a second, so
// that frame n is shown at n * 0.04 s.
class ContactSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        clip_ = dir_ + "/clip.mkv";
        e2e::MakeClip(clip_, kWidth, kHeight, 100, false);
    }
    void TearDown() override {
        // rmdir takes only an empty directory, so the files go first. The names come without their
        // directory and include hidden ones.
        for (const std::string& name : e2e::ListDirectory(dir_))
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_, clip_;
};

// The mean absolute difference between a cell of the sheet and `frame`
// halved in both directions (the sheet's thumbnails are half size here).
double CellDifference(const e2e::DecodedFrame& sheet, const ContactSheet& layout, int cell,
                      const e2e::DecodedFrame& frame) {
    const int x0 = layout.ThumbnailX(cell), y0 = layout.ThumbnailY(cell);
    double sum = 0;
    for (int y = 0; y < layout.thumbnailHeight(); ++y)
        for (int x = 0; x < layout.thumbnailWidth(); ++x) {
            // Rows of luma follow each other without padding, so the row's offset is the width
            // alone.
            const auto at = [&frame](int fx, int fy) {
                return static_cast<int>(frame.luma[static_cast<size_t>(fy) * frame.width + fx]);
            };
            // The 2 added before dividing by 4 rounds to the nearest value: 10, 11, 11 and 11 sum
            // to 43 and give 11, where plain division would give 10.
            const int half = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                              at(2 * x + 1, 2 * y + 1) + 2) /
                             4;
            // The cell's origin is added on the sheet's side only, and the sheet's rows are as
            // long as the whole sheet, not as one thumbnail.
            sum += std::abs(half - sheet.luma[static_cast<size_t>(y0 + y) * sheet.width + x0 + x]);
        }
    // Per pixel, in steps of luma from 0 to 255, so the limits in the tests don't depend on the
    // thumbnail's size.
    return sum / (layout.thumbnailWidth() * layout.thumbnailHeight());
}

// Compares each cell with the previews of all three cues: a sheet with cells swapped, or with one
// picture repeated, fails even if each cell looks plausible.
TEST_F(ContactSheetTest, EachThumbnailIsThePreviewOfItsCueScaled) {
    const std::string sheetPath = dir_ + "/sheet.png";
    e2e::RunResult run = e2e::RunHost({"preview", clip_, kCues, "--sheet", sheetPath});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("3 thumbnails"), std::string::npos) << run.err;
    const e2e::Decoded sheet = e2e::DecodeFile(sheetPath);
    ASSERT_EQ(sheet.frames.size(), 1u);
    // Built from the same count and size as the command's sheet, to learn where its cells lie. The
    // sizes are asserted first because CellDifference reads both pictures without checking bounds.
    const ContactSheet layout(3, kWidth, kHeight, AVRational{1, 1});
    ASSERT_EQ(sheet.frames[0].width, layout.picture()->width);
    ASSERT_EQ(sheet.frames[0].height, layout.picture()->height);
    ASSERT_EQ(layout.thumbnailWidth(), kWidth / 2);

    std::vector<e2e::DecodedFrame> previews;
    for (const char* middle : kMiddles) {
        const std::string path = dir_ + "/at" + middle + ".png";
        run = e2e::RunHost({"preview", clip_, kCues, "--at", middle, path, "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        // at(0) throws on a file without frames, where [0] would read past the end.
        previews.push_back(e2e::DecodeFile(path).frames.at(0));
    }
    for (int cell = 0; cell < 3; ++cell) {
        for (int other = 0; other < 3; ++other) {
            const double difference =
                CellDifference(sheet.frames[0], layout, cell, previews[static_cast<size_t>(other)]);
            // The gap between the two limits separates rounding in the scaler from a different
            // cue: the same picture may differ by less than 1.5 a pixel, another has to differ by
            // more than 3.
            if (other == cell)
                EXPECT_LT(difference, 1.5) << "cell " << cell;
            else
                EXPECT_GT(difference, 3.0) << "cell " << cell << " against cue " << other;
        }
    }

    // --every 2 shows the first and the third cue.
    run = e2e::RunHost({"preview", clip_, kCues, "--sheet", sheetPath, "--every", "2", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const e2e::Decoded everyOther = e2e::DecodeFile(sheetPath);
    // Laid out anew for two cells, as positions taken from the layout of three need not fit this
    // sheet.
    const ContactSheet twoCells(2, kWidth, kHeight, AVRational{1, 1});
    EXPECT_LT(CellDifference(everyOther.frames.at(0), twoCells, 0, previews[0]), 1.5);
    // Step 2 over cues 0, 1 and 2 takes 0 and 2, so the second cell is held against previews[2].
    EXPECT_LT(CellDifference(everyOther.frames.at(0), twoCells, 1, previews[2]), 1.5);
}

TEST_F(ContactSheetTest, TheSummaryGivesTheTimesOfTheFramesShown) {
    // The middle of the cue, 0.605 s, falls between the frames at 0.6 and
    // 0.64 s: the sheet shows the one at 0.6 s.
    const std::string cue = dir_ + "/one.srt";
    e2e::WriteFile(cue, "1\n00:00:00,210 --> 00:00:01,000\nOnly\n");
    const e2e::RunResult run = e2e::RunHost({"preview", clip_, cue, "--sheet", dir_ + "/one.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The colon before the count and the line break after the time pin the end of the line: the
    // singular word, one time only, and 0.600 rather than the cue's own middle.
    EXPECT_NE(run.err.find(": 1 thumbnail, at 0:00:00.600\n"), std::string::npos) << run.err;
}

TEST_F(ContactSheetTest, APreviewPlacesDialogueAsTheBurnThatReachedItDid) {
    // The second line came above the first and stays there after the first
    // has gone, in the burn as in libass; a preview of that moment too.
    const std::string script = testpaths::Fixture("host/stacked_dialogue.ass");
    // ffv1 is lossless, so the encoder adds no differences of its own to the comparison with the
    // preview.
    const std::string burnt = dir_ + "/burnt.mkv";
    e2e::RunResult run =
        e2e::RunHost({"burn", clip_, script, burnt, "--encoder", "ffv1", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string preview = dir_ + "/at3.png";
    run = e2e::RunHost({"preview", clip_, script, "--at", "3", preview, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const e2e::Decoded frames = e2e::DecodeFile(burnt);
    // Frame 75 is the one at 3 s, 75 * 0.04, the moment the preview asks for.
    ASSERT_GT(frames.frames.size(), 75u);
    const e2e::Difference difference =
        e2e::Compare(e2e::DecodeFile(preview).frames.at(0), frames.frames[75], 0, kHeight, 48);
    EXPECT_LT(difference.count, 20) << "largest difference " << difference.largest;
}

TEST_F(ContactSheetTest, MistakesAreRefusedBeforeAnythingIsWritten) {
    std::string many;
    // Five more cues than a sheet takes. Each lasts 4 ms and starts 8 ms after the last, so none
    // overlap: cue 126 (i = 125) runs from 00:00:01,000 to 00:00:01,004.
    for (int i = 0; i < ContactSheet::kMostThumbnails + 5; ++i) {
        const int ms = i * 8;
        char cue[96];
        std::snprintf(cue, sizeof(cue), "%d\n00:00:%02d,%03d --> 00:00:%02d,%03d\ncue\n\n", i + 1,
                      ms / 1000, ms % 1000, (ms + 4) / 1000, (ms + 4) % 1000);
        many += cue;
    }
    const std::string manyCues = dir_ + "/many.srt";
    e2e::WriteFile(manyCues, many);
    const std::string sheet = dir_ + "/sheet.png";
    // The arguments after "preview", and a part of the message that tells this refusal from the
    // others.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{clip_, kCues, "--sheet", sheet, "--at", "1"}, "exclude each other"},
        {{clip_, kCues, "--at", "1", dir_ + "/one.png", "--every", "2"}, "--every needs --sheet"},
        {{clip_, kCues, "--sheet", sheet, "--every", "0"}, "from 1 on"},
        {{"-", kCues, "--sheet", sheet}, "cannot be a pipe"},
        {{clip_, kCues, "--sheet", dir_ + "/sheet.gif"}, ".png or .jpg"},
        {{clip_, manyCues, "--sheet", sheet}, "add --every 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"preview"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::RunResult run = e2e::RunHost(args);
        EXPECT_NE(run.status, 0) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // One check after the loop serves all the cases that name this path, since none of them may
    // have created it.
    EXPECT_FALSE(e2e::Exists(sheet));
}

}  // namespace
