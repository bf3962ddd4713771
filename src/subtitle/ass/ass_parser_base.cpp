#include "subtitle/ass/ass_parser_base.h"

#include <type_traits>
#include <utility>

#include "platform/utf8_decoder.h"
#include "subtitle/ass/ass_dialogue_text.h"
#include "subtitle/ass/ass_fields.h"
#include "subtitle/subtitle_file_bytes.h"
#include "subtitle/subtitle_line_reader.h"

namespace {

// h:m:s.cc, the fields delimited as in the dialogue line. The sum wraps in
// unsigned 32-bit arithmetic, as the format's 32-bit sum does, so fields
// out of range give a defined (wrapped) time instead of a signed overflow.
template <typename Text>
int64_t ReadTime(Text& value) {
    using CharT = typename Text::CharType;
    const auto hours = static_cast<uint32_t>(ReadIntField(value, CharT(':')));
    const auto minutes = static_cast<uint32_t>(ReadIntField(value, CharT(':')));
    const auto seconds = static_cast<uint32_t>(ReadIntField(value, CharT('.')));
    const auto hundredths = static_cast<uint32_t>(ReadIntField(value, CharT(',')));
    const uint32_t sum = ((hours * 60u + minutes) * 60u + seconds) * 1000u + hundredths * 10u;
    return static_cast<int32_t>(sum);
}

// The style fields before Encoding, by style version: SSA v4 without
// BorderStyle (3), SSA v4 (4), ASS v4+ (5).
int32_t FieldsBeforeEncoding(int32_t styleVersion) {
    switch (styleVersion) {
        case 4:
            return 17;
        case 5:
            return 22;
        default:
            return 16;
    }
}

}  // namespace

template <typename Text>
AssParserBase<Text>::AssParserBase(size_t textOffset) : textOffset_(textOffset) {}

template <typename Text>
bool AssParserBase<Text>::Load(const char* path) {
    std::string bytes;
    if (!ReadSubtitleFile(path, bytes)) {
        lines.clear();
        events.clear();
        return false;
    }
    return LoadBytes(bytes);
}

// A last line that the end of the file cuts off before its line feed is
// read as well, so a script whose final dialogue line is unterminated keeps
// that event.
template <typename Text>
bool AssParserBase<Text>::LoadBytes(const std::string& bytes) {
    lines.clear();
    events.clear();
    if (!ReadSubtitleLines(bytes, textOffset_, LastLineEnd::kTrimmed, LeadingMark::kKept, lines))
        return false;
    // The same test that has the text drawn as UTF-8.
    utf8Text = std::is_same_v<Text, xcString> && IsValidUtf8(bytes.data(), bytes.size());
    ParseScript();
    loaded = true;
    return true;
}

template <typename Text>
int32_t AssParserBase<Text>::ParseScript() {
    const Text scriptType = AsciiText<Text>("scripttype");
    const Text v4Styles = AsciiText<Text>("[v4 styles]");
    const Text v4PlusStyles = AsciiText<Text>("[v4+ styles]");
    const Text style = AsciiText<Text>("style");
    const Text dialogue = AsciiText<Text>("dialogue");
    int32_t scriptVersion = 3;
    int32_t styleVersion = 3;
    int32_t eventNumber = 1;
    for (Text line : lines) {
        line.TrimLeft();
        line.TrimRight();
        if (line.IsEmpty() || line.CharAt(0) == ';') continue;
        // What NextField leaves is the value: the text after the first colon,
        // or the whole line when it has none.
        Text key = NextField(line, CharT(':'));
        key.ToLower();
        if (key.Equals(scriptType)) {
            ReadScriptType(line, scriptVersion, styleVersion);
        } else if (key.Equals(v4Styles)) {
            styleVersion = 4;
        } else if (key.Equals(v4PlusStyles)) {
            styleVersion = 5;
        } else if (key.Equals(style)) {
            ReadStyleLine(line, styleVersion);
        } else if (key.Equals(dialogue)) {
            ReadDialogueLine(line, scriptVersion, eventNumber);
            ++eventNumber;
        }
    }
    return eventNumber;
}

template <typename Text>
void AssParserBase<Text>::ReadScriptType(const Text& value, int32_t& scriptVersion,
                                         int32_t& styleVersion) const {
    if (value.Length() > 4 && value.Right(4).Equals(AsciiText<Text>("4.00"))) {
        scriptVersion = styleVersion = 4;
    } else if (value.Length() > 5 && value.Right(5).Equals(AsciiText<Text>("4.00+"))) {
        scriptVersion = styleVersion = 5;
    }
}

template <typename Text>
void AssParserBase<Text>::ReadStyleLine(Text value, int32_t styleVersion) {
    const int32_t skipped = FieldsBeforeEncoding(styleVersion);
    for (int32_t field = 0; field < skipped; ++field) NextField(value, CharT(','));
    styleEncoding = ReadIntField(value, CharT(','));
}

template <typename Text>
void AssParserBase<Text>::ReadDialogueLine(Text value, int32_t scriptVersion, int32_t eventNumber) {
    // SSA lines begin with the marker field Marked=0; ASS lines with Layer.
    if (scriptVersion == 3 || scriptVersion == 4) NextField(value, CharT('='));
    ReadIntField(value, CharT(','));
    const int64_t start = ReadTime(value);
    const int64_t end = ReadTime(value);
    StoreEvent(std::move(value), start, end, eventNumber);
}

template <typename Text>
void AssParserBase<Text>::StoreEvent(Text value, int64_t start, int64_t end, int32_t eventNumber) {
    NextField(value, CharT(','));  // Style
    NextField(value, CharT(','));  // Name
    for (int margin = 0; margin < 3; ++margin) ReadIntField(value, CharT(','));
    NextField(value, CharT(','));  // Effect

    Event& event = events[eventNumber];
    event.start = start;
    event.end = end;
    event.text.Append(Clean(value));
    event.text.Append(AsciiText<Text>("\n"));
}

template <typename Text>
Text AssParserBase<Text>::Clean(const Text& text) const {
    if constexpr (std::is_same_v<Text, xcString>) {
        return CleanDialogueText(text, styleEncoding, utf8Text);
    } else {
        return CleanDialogueText(text);
    }
}

template class AssParserBase<xcString>;
template class AssParserBase<xcWString>;
