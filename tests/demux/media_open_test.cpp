/*
 * Checks which libavformat demuxers the media opener accepts and how it turns a given name into a
 * URL. Demuxers are looked up by name and judged twice, by IsAllowedDemuxer and by the
 * comma-separated FormatWhitelist, so the two have to agree. Names go through MediaUrl under two
 * settings that differ only in allowNetwork.
 */
#include "demux/media_open.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> WhitelistNames() {
    std::set<std::string> names;
    std::stringstream list(FormatWhitelist());
    for (std::string name; std::getline(list, name, ',');) names.insert(name);
    return names;
}

// Demuxers that open further files or URLs are refused; those that read the
// given bytes only are allowed, by any of their names.
TEST(MediaOpenTest, DemuxersThatOpenOtherFilesAreRefused) {
    struct Case {
        const char* name;
        bool allowed;
    } cases[] = {
        {"hls", false}, {"dash", false},  {"concat", false}, {"image2", true},
        {"imf", false}, {"sdp", false},   {"rtsp", false},   {"matroska", true},
        {"mp4", true},  {"mpegts", true}, {"srt", true},     {"webvtt", true},
        {"sup", true},  {"vobsub", true}, {"ass", true},     {"image2pipe", true},
    };
    for (const Case& c : cases) {
        const AVInputFormat* format = av_find_input_format(c.name);
        if (!format) continue;  // not built into this libavformat
        EXPECT_EQ(IsAllowedDemuxer(format), c.allowed) << c.name;
        EXPECT_EQ(WhitelistNames().count(c.name), c.allowed ? 1u : 0u) << c.name;
    }
    // A failed av_find_input_format gives null, so null has to count as refused.
    EXPECT_FALSE(IsAllowedDemuxer(nullptr));
}

TEST(MediaOpenTest, NamesAreLocalPathsUnlessTheNetworkIsAllowed) {
    const MediaOpening local;
    MediaOpening network;
    network.allowNetwork = true;
    EXPECT_EQ(MediaUrl("-", local), "pipe:0");
    // Without the file: prefix, libavformat would take the text before the colon for a protocol.
    EXPECT_EQ(MediaUrl("http:clip.mp4", local), "file:http:clip.mp4");
    EXPECT_EQ(MediaUrl("https://host/v.mp4", local), "file:https://host/v.mp4");
    EXPECT_EQ(MediaUrl("https://host/v.mp4", network), "https://host/v.mp4");
    // allowNetwork does not admit every scheme: tcp still becomes a local file name.
    EXPECT_EQ(MediaUrl("tcp://host:1", network), "file:tcp://host:1");
    EXPECT_EQ(MediaUrl("/tmp/a:b.mkv", network), "file:/tmp/a:b.mkv");
}

}  // namespace
