/*
 * Feeds --track values through ParseTrackChoice and hands the result to ChooseTrack over small
 * in-memory track lists, so no media file is opened. The two steps fail differently: a malformed
 * value is refused by the parser with an error, while a well-formed value that fits no track
 * parses and then yields a null pointer. The text for that second case comes from
 * MissingTrackMessage, which is compared word for word.
 */
#include "track/track_choice.h"

#include <gtest/gtest.h>

namespace {

// The stream index is kept one above the number so that mixing them up shows: by stream index, "3"
// would pick track 2 and "4" track 3, instead of track 3 and none.
SubtitleTrack Track(int number, const char* codec, const char* language, const char* title,
                    bool isDefault, bool isForced) {
    SubtitleTrack track;
    track.number = number;
    track.streamIndex = number + 1;
    track.codec = codec;
    track.language = language;
    track.title = title;
    track.isDefault = isDefault;
    track.isForced = isForced;
    return track;
}

// Tracks 1 and 3 are both default, so an empty value must take the earlier one, while "lang=eng"
// fits 0, 2 and 3 and must take 3 for its flag. The message test also prints tracks 0 and 2.
const std::vector<SubtitleTrack> kTracks = {
    Track(0, "subrip", "eng", "English", false, false),
    Track(1, "ass", "jpn", "Signs", true, false),
    Track(2, "hdmv_pgs_subtitle", "eng", "Forced", false, true),
    Track(3, "subrip", "ENG", "SDH", true, false),
};

TEST(TrackChoiceTest, PicksTheTrackEachFormNames) {
    struct Case {
        const char* value;
        int expected;  // -1: none
    } cases[] = {
        {"", 1},   // the first flagged default
        {"0", 0},  // numbers count subtitle streams only
        {"3", 3},
        {"4", -1},
        {"lang=eng", 3},  // of several, the default one
        {"lang=JPN", 1},  // languages regardless of case
        {"lang=fre", -1},
        {"title=Signs", 1},
        {"title=signs", -1},  // titles exactly
        {"forced", 2},
        // ISO 639-1 and 639-2/B and /T name one language.
        {"lang=en", 3},
        {"lang=ja", 1},
        {"lang=jp", -1},
        {"lang=e", -1},
    };
    for (const Case& c : cases) {
        TrackChoice choice;
        std::string error;
        ASSERT_TRUE(ParseTrackChoice(c.value, &choice, &error)) << c.value << ": " << error;
        const SubtitleTrack* chosen = ChooseTrack(kTracks, choice);
        EXPECT_EQ(chosen ? chosen->number : -1, c.expected) << c.value;
    }
}

// The tags mix two-letter and both three-letter forms, so codes must be matched in either
// direction; "qaa" has no other form and matches only itself.
TEST(TrackChoiceTest, LanguagesMatchByAnyOfTheirCodes) {
    const std::vector<SubtitleTrack> tagged = {
        Track(0, "subrip", "fre", "", false, false), Track(1, "subrip", "de", "", false, false),
        Track(2, "subrip", "zho", "", false, false), Track(3, "subrip", "qaa", "", false, false)};
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"lang=fr", 0},  {"lang=fra", 0}, {"lang=FRE", 0}, {"lang=ger", 1},  {"lang=deu", 1},
        {"lang=chi", 2}, {"lang=zh", 2},  {"lang=qaa", 3}, {"lang=qab", -1}, {"lang=fr-CA", -1},
    };
    for (const auto& c : cases) {
        TrackChoice choice;
        std::string error;
        ASSERT_TRUE(ParseTrackChoice(c.value, &choice, &error)) << error;
        const SubtitleTrack* chosen = ChooseTrack(tagged, choice);
        EXPECT_EQ(chosen ? chosen->number : -1, c.expected) << c.value;
    }
}

TEST(TrackChoiceTest, WithoutADefaultTheFirstIsRead) {
    const std::vector<SubtitleTrack> plain = {Track(0, "subrip", "", "", false, false),
                                              Track(1, "ass", "", "", false, false)};
    const SubtitleTrack* chosen = ChooseTrack(plain, TrackChoice());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->number, 0);
    EXPECT_EQ(ChooseTrack({}, TrackChoice()), nullptr);
}

// "lang=" is refused though "lang=e" parses, and the keyword "forced" is case-sensitive, unlike
// language codes. The last number exceeds 32 bits.
TEST(TrackChoiceTest, RefusesValuesOfNoForm) {
    for (const char* value : {"-1", "x", "lang=", "Forced", "1.5", "99999999999"}) {
        TrackChoice choice;
        std::string error;
        EXPECT_FALSE(ParseTrackChoice(value, &choice, &error)) << value;
        EXPECT_NE(error.find(value), std::string::npos) << error;
    }
}

TEST(TrackChoiceTest, TheMessageOfAMissingTrackListsTheTracks) {
    // A copy, since the shared list is const; track 2 keeps its event count unset, and its line
    // shows no events field.
    SubtitleTrack counted = kTracks[0];
    counted.events = 12;
    EXPECT_EQ(MissingTrackMessage("a.mkv", "lang=fre", {counted, kTracks[2]}),
              "a.mkv: no subtitle track matches --track 'lang=fre'; its subtitle tracks are:\n"
              "  0  subrip  lang=eng  title=\"English\"  events=12\n"
              "  2  hdmv_pgs_subtitle  lang=eng  title=\"Forced\"  forced");
    EXPECT_EQ(MissingTrackMessage("a.mp4", "", {}), "a.mp4: has no subtitle streams");
}

}  // namespace
