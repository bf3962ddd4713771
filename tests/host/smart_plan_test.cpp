// What a smart burn decides before it writes: the times that show a cue,
// which groups of pictures are copied or encoded again, and the parameter
// sets it reads and writes.

#include "host/smart/smart_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/smart/nal_units.h"
#include "host/subtitles/visible_times.h"

namespace {

// x264's sequence set of a 160x120 High profile clip: id 0, level 1.3,
// four reference frames, with emulation prevention bytes.
const NalUnit kSps = {0x67, 0x64, 0x00, 0x0d, 0xac, 0xd9, 0x41, 0x41, 0xfb, 0x01, 0x10, 0x00, 0x00,
                      0x03, 0x00, 0x10, 0x00, 0x00, 0x03, 0x03, 0x20, 0xf1, 0x42, 0x99, 0x60};
const NalUnit kPps = {0x68, 0xeb, 0xe3, 0xcb, 0x22, 0xc0};

TEST(VisibleTimesTest, SpansIncludeBothEndsAndMerge) {
    const VisibleTimes visible({{5000, 6000}, {1000, 2000}, {2001, 2500}, {4000, 3000}});
    struct Case {
        int64_t ms;
        bool covered;
    };
    for (const Case& c : std::vector<Case>{{999, false},
                                           {1000, true},
                                           {2000, true},
                                           {2001, true},
                                           {2500, true},
                                           {2501, false},
                                           {3500, false},
                                           {5000, true},
                                           {6000, true},
                                           {6001, false}})
        EXPECT_EQ(visible.Covers(c.ms), c.covered) << c.ms;
    EXPECT_TRUE(VisibleTimes().empty());
}

// Four groups of ten frames at 25 fps in a millisecond time base, the
// frames of each in decoding order I P B B..., shown 40 ms apart.
GopIndex FourGroups() {
    GopIndex index;
    index.codec = AV_CODEC_ID_H264;
    index.timeBase = {1, 1000};
    for (int gop = 0; gop < 4; ++gop) {
        index.gops.push_back({static_cast<size_t>(gop * 10), 10});
        for (int i = 0; i < 10; ++i) {
            const int shown = i == 0 ? 0 : i == 1 ? 9 : i - 1;
            const int64_t pts = (gop * 10 + shown) * 40;
            index.packets.push_back({pts, (gop * 10 + i) * 40 - 40, 40});
        }
    }
    return index;
}

TEST(SmartPlanTest, GroupsThatShowACueAreEncodedAgainInRuns) {
    const GopIndex index = FourGroups();
    // Shows in group 1 (400-799 ms) and, by its last frame, group 2.
    const VisibleTimes visible({{450, 500}, {1190, 1300}});
    const SmartPlan plan = SmartPlan::For(index, visible, 0, TimeSpan{});
    EXPECT_EQ(plan.copiedGops, 2u);
    EXPECT_EQ(plan.reencodedGops, 2u);
    EXPECT_DOUBLE_EQ(plan.ReencodedShare(), 0.5);
    ASSERT_EQ(plan.runs.size(), 2u);
    EXPECT_EQ(plan.runs[0].firstPacket, 10u);
    EXPECT_EQ(plan.runs[0].packetCount, 10u);
    EXPECT_EQ(plan.runs[1].firstPacket, 30u);
    EXPECT_EQ(plan.uses[5], PacketUse::kCopy);
    EXPECT_EQ(plan.uses[15], PacketUse::kBurn);
    EXPECT_EQ(plan.uses[25], PacketUse::kCopy);
}

TEST(SmartPlanTest, ASegmentEncodesItsCutAndFirstGroupsAndLeavesOutTheRest) {
    const GopIndex index = FourGroups();
    // 500 to 1200 ms: group 1 is cut, group 2 lies inside, group 3 after.
    const SmartPlan cut = SmartPlan::For(index, VisibleTimes(), 0, TimeSpan{500000, 700000});
    EXPECT_EQ(cut.uses[0], PacketUse::kLeaveOut);
    EXPECT_EQ(cut.uses[10], PacketUse::kBurn);
    EXPECT_EQ(cut.uses[20], PacketUse::kCopy);
    EXPECT_EQ(cut.uses[30], PacketUse::kLeaveOut);
    ASSERT_EQ(cut.runs.size(), 1u);
    EXPECT_EQ(cut.runs[0].framesBeforeSpan, 3u);             // 400, 440 and 480 ms
    EXPECT_EQ(cut.reencodedFrames + cut.copiedFrames, 17u);  // 520 to 1160 ms
    // A span that starts at a group's start still encodes that group, whose
    // first frame gives the segment its times.
    const SmartPlan aligned = SmartPlan::For(index, VisibleTimes(), 0, TimeSpan{800000, -1});
    EXPECT_EQ(aligned.uses[20], PacketUse::kBurn);
    EXPECT_EQ(aligned.uses[30], PacketUse::kCopy);
}

// Four open HEVC groups 400 ms apart, 25 fps, a millisecond time base:
// after its CRA, each group but the first has two leading pictures, shown
// in the 80 ms before it, then its trailing pictures.
GopIndex FourOpenGroups() {
    GopIndex index;
    index.codec = AV_CODEC_ID_HEVC;
    index.timeBase = {1, 1000};
    for (int gop = 0; gop < 4; ++gop) {
        const int64_t start = gop * 400;
        std::vector<int64_t> shown = {start};
        if (gop > 0) shown.insert(shown.end(), {start - 80, start - 40});
        const int trailing = gop == 3 ? 9 : 7;
        for (int i = 1; i <= trailing; ++i) shown.push_back(start + i * 40);
        index.gops.push_back({index.packets.size(), shown.size(), gop > 0 ? 2u : 0u});
        for (const int64_t pts : shown) {
            const auto dts = static_cast<int64_t>(index.packets.size()) * 40 - 40;
            index.packets.push_back({pts, dts, 40, pts == start});
        }
    }
    return index;
}

TEST(SmartPlanTest, LeadingPicturesAreEncodedWithTheRunTheyAreShownIn) {
    const GopIndex index = FourOpenGroups();
    // Shows in group 1 (400-799 ms), whose leading pictures lie in group
    // 0's time and refer to it, as group 2's lie in group 1's.
    const SmartPlan plan = SmartPlan::For(index, VisibleTimes({{450, 500}}), 0, TimeSpan{});
    std::vector<PacketUse> expected(40, PacketUse::kCopy);
    std::fill_n(expected.begin(), 8, PacketUse::kRefer);      // group 0
    std::fill_n(expected.begin() + 8, 10, PacketUse::kBurn);  // group 1
    expected[18] = PacketUse::kRefer;                         // group 2's CRA
    std::fill_n(expected.begin() + 19, 2, PacketUse::kBurn);  // and its leading pictures
    EXPECT_EQ(plan.uses, expected);
    ASSERT_EQ(plan.runs.size(), 1u);
    EXPECT_EQ(plan.runs[0].firstPacket, 8u);
    EXPECT_EQ(plan.runs[0].packetCount, 10u);
    EXPECT_EQ(plan.runs[0].copiedKeyframe, 18u);
    EXPECT_EQ(plan.runs[0].leadingAfter, 2u);
    EXPECT_EQ(plan.reencodedGops, 1u);
    EXPECT_DOUBLE_EQ(plan.ReencodedShare(), 12.0 / 40);
}

TEST(NalUnitsTest, FramingsRoundTripAndReadTheirHeaders) {
    const std::vector<NalUnit> units = {kSps, kPps, {0x65, 0x88, 0x00, 0x00}};
    for (const NalFraming framing :
         {NalFraming{true, 4}, NalFraming{false, 4}, NalFraming{false, 2}}) {
        std::vector<uint8_t> bytes = JoinNalUnits(units, framing);
        std::vector<NalUnit> back;
        ASSERT_TRUE(SplitNalUnits(bytes.data(), bytes.size(), framing, &back));
        // Annex B loses a unit's trailing zeros, as its syntax does.
        EXPECT_EQ(back.size(), 3u);
        EXPECT_EQ(back[0], kSps);
        EXPECT_TRUE(IsRandomAccessPicture(AV_CODEC_ID_H264, back[2]));
        bytes.pop_back();
        if (!framing.annexB) {
            EXPECT_FALSE(SplitNalUnits(bytes.data(), bytes.size(), framing, &back));
        }
    }
    const H264Sequence sequence = ReadH264Sequence(kSps);
    ASSERT_TRUE(sequence.valid);
    EXPECT_EQ(sequence.id, 0);
    EXPECT_EQ(sequence.profile, 100);
    EXPECT_EQ(sequence.level, 13);
    EXPECT_EQ(sequence.maxRefFrames, 4);
    EXPECT_TRUE(sequence.framesOnly);
    EXPECT_EQ(ReadH264PictureSetId(kPps), 0);
}

TEST(NalUnitsTest, AnAvcRecordHoldsBothStreamsSets) {
    // A second set pair as a run's, under id 1.
    const NalUnit runSps = {0x67, 0x64, 0x00, 0x0d, 0x5f};  // id ue(1): bits 010
    const NalUnit runPps = {0x68, 0x5e, 0x38};              // ue(1), ue(1)
    const std::vector<uint8_t> record = MakeAvcRecord({kSps, runSps}, {kPps, runPps});
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[1], 100);  // the profile of the first set
    NalFraming framing;
    const std::vector<NalUnit> sets =
        ExtradataParameterSets(AV_CODEC_ID_H264, record.data(), record.size(), &framing);
    EXPECT_FALSE(framing.annexB);
    EXPECT_EQ(framing.lengthSize, 4);
    EXPECT_EQ(sets, (std::vector<NalUnit>{kSps, runSps, kPps, runPps}));
    EXPECT_EQ(ReadH264PictureSetId(runPps), 1);
}

}  // namespace
