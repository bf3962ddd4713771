#pragma once
// What the 8-bit and the UTF-16 SRT parsers share: the file reading, the
// line limit and the building of the cue table. The two differ only in the
// character width, where the text starts (after the byte-order mark for
// UTF-16) and how far past the arrow the end time of a timing line starts.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "subtitle/i_parser.h"
#include "subtitle/srt/srt_cue.h"

template <typename Text>
class SrtParserBase : public IParser {
  public:
    using Cue = SrtCueOf<Text>;
    using CharT = typename Text::CharType;

    SrtParserBase(const SrtParserBase&) = delete;
    SrtParserBase& operator=(const SrtParserBase&) = delete;
    ~SrtParserBase() override = default;

    bool Load(const char* path) override;
    bool LoadBytes(const std::string& bytes) override;
    bool IsLoaded() const override { return loaded; }

    // The cue table of the last Load, for tools that list it.
    const std::map<int32_t, Cue>& Cues() const { return cues; }

  protected:
    SrtParserBase(size_t textOffset, int32_t endTextSkip);

    Text resultText;
    std::vector<Text> lines;
    std::map<int32_t, Cue> cues;
    bool loaded = false;

  private:
    void ParseCues();
    void ReadTimingLine(const Text& line, int32_t arrow, int64_t& start, int64_t& end) const;

    const size_t textOffset_;
    const int32_t endTextSkip_;
};
