#pragma once
// Opening media files with libavformat so that a file is read by itself:
// only demuxers that read the bytes they are given (no playlists, lists of
// files or image sequences, which open further files or URLs), and only the
// protocols the name asks for. Every libavformat input is opened here.

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

// How a name may be read.
struct MediaOpening {
    // Whether an http:// or https:// name is read from the network. Without
    // it every name but "-" is a local path, whatever colons it holds.
    bool allowNetwork = false;
};

// The demuxers allowed to read a file, as libavformat's `format_whitelist`
// takes them: every demuxer but those that open other files or URLs.
const std::string& FormatWhitelist();

// Whether `format` is one of the allowed demuxers (for a probe's answer).
bool IsAllowedDemuxer(const AVInputFormat* format);

// The URL libavformat opens for `name`: "pipe:0" for "-", the name itself
// for a network URL the opening allows, else the local file of that name.
std::string MediaUrl(const std::string& name, const MediaOpening& opening);

// avformat_open_input of `name` with the allowed demuxers and protocols, as
// `known` when that is not null. `*format` may be null or a context the
// caller allocated (for its interrupt callback, or with the caller's own
// reader in its pb, which `name` then only names); on failure it is freed
// and null, as libavformat does.
int OpenMediaInput(AVFormatContext** format, const std::string& name, const MediaOpening& opening,
                   const AVInputFormat* known = nullptr);

// The demuxer libavformat's probe picks for the content of the regular file
// `name` (allowed or not), or null when it is no regular file, cannot be
// read or is of no format libavformat knows.
const AVInputFormat* ProbedFormat(const std::string& name);

// For a regular file whose content is of a refused format, the phrase
// saying so ("it is a playlist or list of other files (hls), ..."); empty
// for anything else.
std::string RefusedFormatProblem(const std::string& name);

// Why OpenMediaInput of `name` failed with `status`, as a phrase.
std::string MediaOpenError(const std::string& name, int status);
