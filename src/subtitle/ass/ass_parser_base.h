#pragma once
// What the 8-bit and the UTF-16 ASS/SSA parsers share: the file reading,
// the line limit, the recognition of keys and the reading of style and
// dialogue lines. The two differ in the character width, where the text
// starts (after the byte-order mark for UTF-16) and in the cleaning of
// dialogue text, which only the 8-bit reader steers by character set.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "subtitle/ass/ass_event.h"
#include "subtitle/i_parser.h"

template <typename Text>
class AssParserBase : public IParser {
  public:
    using Event = AssEventOf<Text>;
    using CharT = typename Text::CharType;

    AssParserBase(const AssParserBase&) = delete;
    AssParserBase& operator=(const AssParserBase&) = delete;
    ~AssParserBase() override = default;

    bool Load(const char* path) override;
    bool LoadBytes(const std::string& bytes) override;
    bool IsLoaded() const override { return loaded; }

    // The event table of the last Load, for tools that list it.
    const std::map<int32_t, Event>& Events() const { return events; }

    // The Windows character set of the last style line read.
    int32_t StyleEncoding() const { return styleEncoding; }

  protected:
    explicit AssParserBase(size_t textOffset);

    Text resultText;
    std::vector<Text> lines;
    std::map<int32_t, Event> events;
    bool loaded = false;
    // Before any style line: DEFAULT_CHARSET, which names no code page, so
    // dialogue text is read in the ANSI code page.
    int32_t styleEncoding = 1;
    // The 8-bit text read is valid UTF-8, so it is cleaned and drawn as such.
    bool utf8Text = false;

    // Reads the script lines in `lines`; the dialogue lines among them are
    // numbered from 1. Returns the number the next event would get.
    int32_t ParseScript();
    // Stores event `eventNumber` shown over [start, end]: `value` is its
    // fields from Style on (Style, Name, MarginL, MarginR, MarginV, Effect,
    // Text).
    void StoreEvent(Text value, int64_t start, int64_t end, int32_t eventNumber);

  private:
    void ReadScriptType(const Text& value, int32_t& scriptVersion, int32_t& styleVersion) const;
    void ReadStyleLine(Text value, int32_t styleVersion);
    void ReadDialogueLine(Text value, int32_t scriptVersion, int32_t eventNumber);
    Text Clean(const Text& text) const;

    const size_t textOffset_;
};
