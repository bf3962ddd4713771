#include "subtitle/srt/srt_parser_base.h"

#include "subtitle/decimal_value.h"
#include "subtitle/subtitle_line_reader.h"

namespace {

// Splits off the field before the first `separator`: its value, with `rest`
// becoming what follows. Without the separator the whole text is the field
// and `rest` stays the whole text.
template <typename Text>
uint32_t TakeField(Text& rest, typename Text::CharType separator) {
    const int32_t at = rest.FindChar(separator, 0);
    if (at < 0) return static_cast<uint32_t>(DecimalValue(rest.CStr()));
    const uint32_t value = static_cast<uint32_t>(DecimalValue(rest.Left(at).CStr()));
    rest = rest.Mid(at + 1, -1);
    return value;
}

// h:m:s,ms. The sum wraps in unsigned 32-bit arithmetic, as the 32-bit sum
// of the format's origin does, so out-of-range fields give a defined
// (wrapped) time instead of a signed overflow.
template <typename Text>
int64_t ReadTime(Text text) {
    using CharT = typename Text::CharType;
    const uint32_t hours = TakeField(text, CharT(':'));
    const uint32_t minutes = TakeField(text, CharT(':'));
    const uint32_t seconds = TakeField(text, CharT(','));
    const uint32_t millis = static_cast<uint32_t>(DecimalValue(text.Mid(0, 3).CStr()));
    const uint32_t sum = hours * 3600000u + minutes * 60000u + seconds * 1000u + millis;
    return static_cast<int32_t>(sum);
}

}  // namespace

template <typename Text>
SrtParserBase<Text>::SrtParserBase(long textOffset, int32_t endTextSkip)
    : textOffset_(textOffset), endTextSkip_(endTextSkip) {}

template <typename Text>
SrtParserBase<Text>::~SrtParserBase() {
    if (file) std::fclose(file);
}

template <typename Text>
bool SrtParserBase<Text>::Load(const char* path) {
    lines.clear();
    cues.clear();
    if (!ReadSubtitleLines(file, path, textOffset_, LastLineEnd::kKept, lines)) return false;
    ParseCues();
    loaded = true;
    return true;
}

template <typename Text>
void SrtParserBase<Text>::ParseCues() {
    const Text arrow = AsciiText<Text>("-->");
    const Text lineFeed = AsciiText<Text>("\n");
    int32_t number = 0;
    int64_t start = 0;
    int64_t end = 0;
    for (Text line : lines) {
        line.TrimLeft();
        line.TrimRight();
        if (line.IsDigits()) {
            number = DecimalValue(line.CStr());
            continue;
        }
        const int32_t at = line.Find(arrow);
        if (at >= 1) {
            ReadTimingLine(line, at, start, end);
            continue;
        }
        Cue& cue = cues[number];
        cue.start = start;
        cue.end = end;
        cue.text.Append(line);
        cue.text.Append(lineFeed);
    }
}

template <typename Text>
void SrtParserBase<Text>::ReadTimingLine(const Text& line, int32_t arrow, int64_t& start,
                                         int64_t& end) const {
    Text startText = line.Left(arrow);
    Text endText = line.Mid(arrow + endTextSkip_, -1);
    startText.RemoveSpaces();
    endText.RemoveSpaces();
    start = ReadTime(startText);
    end = ReadTime(endText);
}

template class SrtParserBase<xcString>;
template class SrtParserBase<xcWString>;
