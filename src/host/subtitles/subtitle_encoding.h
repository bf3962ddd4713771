#pragma once
// The encoding a subtitle file is read in, chosen by the host: a byte-order
// mark, the user's --charenc, UTF-8, an ASS file's style character set, a
// detected encoding, or the ANSI code page, in that order. Files that the
// plug-in cannot read in that encoding on its own (UTF-16BE, UTF-32, given
// or detected legacy encodings) reach it as a UTF-16LE copy, which its
// UTF-16 readers read with no code page involved.

#include <string>

#include "subtitle/xc_subtitle_manager.h"

struct SubtitleEncoding {
    std::string name;       // as iconv names it, or "style" for the ASS styles' choice
    std::string reason;     // why, for the user: "detected", "given", "byte-order mark", ...
    bool copied = false;    // the plug-in reads a UTF-16LE copy converted from `name`
    size_t markLength = 0;  // bytes of byte-order mark before the text

    // Whether a byte-order mark chose it, which --charenc does not change.
    bool chosenByMark() const;
};

// `bytes` is the whole file, `manager` has loaded it as it is on disk, and
// `given` is the --charenc value (empty when none was given). UsageError
// when iconv does not know `given`.
SubtitleEncoding ChooseSubtitleEncoding(const std::string& bytes, const xcSubtitleManager& manager,
                                        const std::string& given);

// The file's text after its mark as the UTF-16LE file the plug-in reads,
// mark included; `replaced` tells whether bytes that `encoding` does not
// define became U+FFFD.
std::string Utf16LeCopy(const std::string& bytes, const SubtitleEncoding& encoding, bool& replaced);
