/*
 * Configures the hook with files that are not plain cue lists of its usual kind and checks what
 * the subtitle manager then holds. A WebVTT file must arrive as cues that the manager answers by
 * time in milliseconds, while a playlist must leave both the media track and the manager empty.
 * Both tests write their input to temporary files first, since Configure takes a path.
 */
#include "hook/media_track.h"

#include <gtest/gtest.h>

#include "subtitle/xc_video_sub_title.h"
#include "support/hook_test_fixture.h"
#include "support/test_paths.h"

namespace {

class MediaTrackTest : public HookTestFixture {};

TEST_F(MediaTrackTest, AFileOfAnotherFormatIsReadByItsContent) {
    const std::string path =
        testpaths::WriteTempFile("cues.vtt",
                                 "WEBVTT\n\n00:00:00.500 --> 00:00:01.500\nHello <i>there</i>\n\n"
                                 "00:00:02.000 --> 00:00:03.000 line:0 align:start\nTop left\n");
    HookContext* context =
        Configure({"-file", path, "-width", "320", "-height", "240", "-track", ""});
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->mediaTrack, nullptr);
    xcSubtitleManager& manager = context->subtitleSource->manager;
    ASSERT_TRUE(manager.IsLoaded());
    ASSERT_NE(manager.GetText(600), nullptr);
    EXPECT_STREQ(manager.GetText(600), "Hello <i>there</i>\n");
    // The cue's `line:0 align:start` arrives as the tag for the top left corner, put before the
    // text.
    EXPECT_STREQ(manager.GetText(2500), "{\\an7}Top left\n");
    // 1700 ms falls between the cues, which end at 1500 and start at 2000: the answer is an empty
    // string, not null.
    EXPECT_STREQ(manager.GetText(1700), "");
}

// A playlist read as a track would pull in the files it names: no track is
// loaded from it, and nothing it names is shown.
TEST_F(MediaTrackTest, APlaylistIsNotFollowed) {
    // This file holds a valid cue from 0 to 5 s, so following the playlist would give the manager
    // something to load.
    const std::string named = testpaths::WriteTempFile(
        "named.vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:05.000\nNamed by the playlist\n");
    const std::string playlist =
        testpaths::WriteTempFile("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:5\n#EXTINF:5,\n" +
                                                  named + "\n#EXT-X-ENDLIST\n");
    HookContext* context =
        Configure({"-file", playlist, "-width", "320", "-height", "240", "-track", "0"});
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->mediaTrack, nullptr);
    EXPECT_FALSE(context->subtitleSource->manager.IsLoaded());
}

}  // namespace
