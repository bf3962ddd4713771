#pragma once
// A file named for one of the project's readers (.srt, .ssa, .ass) that
// holds another subtitle format, as files renamed by hand or by a download
// site often do: libavformat's probe names the format its content is in.

#include <string>

// The subtitle format libavformat finds in the regular file at `path`,
// named as its demuxer ("ass", "mpl2", "microdvd", ...), when the file has a
// reader's extension, that reader would draw nothing of it, and the format
// is not the reader's own; empty otherwise. Only the demuxers that read the
// file itself are asked.
std::string OtherFormatByContent(const std::string& path);
