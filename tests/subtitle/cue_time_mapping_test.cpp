// The mapping of -shift and -fpsfrom/-fpsto: rates as people write them,
// and every file entry on screen over exactly the media times its mapped
// start and end give.

#include "subtitle/cue_time_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(CueTimeMappingTest, FrameRatesAsPeopleWriteThem) {
    struct Case {
        const char* text;
        bool valid;
        int64_t num, den;
    } cases[] = {
        {"25", true, 25, 1},
        {"23.976", true, 24000, 1001},
        {"29.97", true, 30000, 1001},
        {"59.94", true, 60000, 1001},
        {"24000/1001", true, 24000, 1001},
        {"12.5", true, 125, 10},
        {"24.0", true, 240, 10},
        {"0", false, 0, 0},
        {"-25", false, 0, 0},
        {"25fps", false, 0, 0},
        {"1/0", false, 0, 0},
        {"", false, 0, 0},
        {"1e9", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t num = 0, den = 0;
        ASSERT_EQ(ParseFrameRate(c.text, &num, &den), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(num, c.num);
        EXPECT_EQ(den, c.den);
    }
    int64_t num = 0, den = 0;
    EXPECT_FALSE(ParseFrameRate(nullptr, &num, &den));
}

TEST(CueTimeMappingTest, EntriesShowOverTheirMappedTimesExactly) {
    struct Case {
        int64_t shift;
        const char* from;
        const char* to;
    } cases[] = {
        {0, nullptr, nullptr}, {1500, nullptr, nullptr}, {-2250, nullptr, nullptr},
        {0, "23.976", "25"},   {0, "25", "23.976"},      {-700, "24", "25"},
        {300, "30", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shift) + " " + (c.from ? c.from : "-"));
        const CueTimeMapping mapping = MakeCueTimeMapping(c.shift, c.from, c.to);
        // An entry [start, end) of the file shows at media time t exactly
        // when start <= FileTime(t) < end, and so over [MediaTime(start),
        // MediaTime(end)).
        for (int64_t file = -50; file < 3000; file += 7) {
            const int64_t media = mapping.MediaTime(file);
            EXPECT_GE(mapping.FileTime(media), file) << file;
            EXPECT_LT(mapping.FileTime(media - 1), file) << file;
        }
        // MediaSpan holds exactly the media times whose file time lies in
        // the span, as a frame-by-frame look-up finds them.
        for (const auto& [first, last] : {std::pair<int64_t, int64_t>{1200, 1599}, {40, 40}}) {
            const auto [from, to] = mapping.MediaSpan(first, last);
            for (int64_t t = from - 20; t <= to + 20; ++t) {
                const int64_t file = mapping.FileTime(t);
                EXPECT_EQ(t >= from && t <= to, file >= first && file <= last) << t;
            }
        }
    }
}

TEST(CueTimeMappingTest, PalSpeedUpShortensTheFile) {
    const CueTimeMapping mapping = MakeCueTimeMapping(0, "23.976", "25");
    // 24000/1001/25 of an hour.
    EXPECT_EQ(mapping.MediaTime(3600000), 3452548);
    EXPECT_EQ(mapping.FileTime(3452548), 3600000);
    EXPECT_TRUE(MakeCueTimeMapping(0, "25", nullptr).IsIdentity()) << "a rate alone does nothing";
    EXPECT_EQ(MakeCueTimeMapping(-1000, nullptr, nullptr).FileTime(0), 1000);
}

}  // namespace
