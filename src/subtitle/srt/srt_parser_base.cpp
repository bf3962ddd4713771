#include "subtitle/srt/srt_parser_base.h"

#include <algorithm>

#include "subtitle/decimal_value.h"
#include "subtitle/srt/free_cue_numbers.h"
#include "subtitle/subtitle_file_bytes.h"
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

// The position of the first "," or ".", whichever comes first; -1 when the
// text holds neither. Files written with a point ("00:00:38.500") are as
// common as those with the comma.
template <typename Text>
int32_t SecondsEnd(const Text& text) {
    using CharT = typename Text::CharType;
    const int32_t comma = text.FindChar(CharT(','), 0);
    const int32_t point = text.FindChar(CharT('.'), 0);
    if (comma < 0) return point;
    return point < 0 ? comma : std::min(comma, point);
}

// h:m:s,ms (or h:m:s.ms). The sum wraps in unsigned 32-bit arithmetic, as
// the 32-bit sum of the format's origin does, so out-of-range fields give a
// defined (wrapped) time instead of a signed overflow. Milliseconds are
// taken as written (",5" is 5 ms); a time without them has 0 ms.
template <typename Text>
int64_t ReadTime(Text text) {
    using CharT = typename Text::CharType;
    const uint32_t hours = TakeField(text, CharT(':'));
    const uint32_t minutes = TakeField(text, CharT(':'));
    const int32_t secondsEnd = SecondsEnd(text);
    if (secondsEnd < 0) {
        const auto seconds = static_cast<uint32_t>(DecimalValue(text.CStr()));
        return static_cast<int32_t>(hours * 3600000u + minutes * 60000u + seconds * 1000u);
    }
    const auto seconds = static_cast<uint32_t>(DecimalValue(text.Left(secondsEnd).CStr()));
    text = text.Mid(secondsEnd + 1, -1);
    const uint32_t millis = static_cast<uint32_t>(DecimalValue(text.Mid(0, 3).CStr()));
    const uint32_t sum = hours * 3600000u + minutes * 60000u + seconds * 1000u + millis;
    return static_cast<int32_t>(sum);
}

}  // namespace

template <typename Text>
SrtParserBase<Text>::SrtParserBase(size_t textOffset, int32_t endTextSkip)
    : textOffset_(textOffset), endTextSkip_(endTextSkip) {}

template <typename Text>
bool SrtParserBase<Text>::Load(const char* path) {
    std::string bytes;
    if (!ReadSubtitleFile(path, bytes)) {
        lines.clear();
        cues.clear();
        return false;
    }
    return LoadBytes(bytes);
}

template <typename Text>
bool SrtParserBase<Text>::LoadBytes(const std::string& bytes) {
    lines.clear();
    cues.clear();
    if (!ReadSubtitleLines(bytes, textOffset_, LastLineEnd::kKept, LeadingMark::kSkipped, lines))
        return false;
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
    // Since the last timing line (or the start): whether an index line and
    // whether a text line was read. A timing line after text with no index
    // in between starts a block whose index line is missing.
    bool indexSeen = false;
    bool textSeen = false;
    FreeCueNumbers taken;
    for (Text line : lines) {
        line.TrimLeft();
        line.TrimRight();
        if (line.IsDigits()) {
            number = DecimalValue(line.CStr());
            indexSeen = true;
            continue;
        }
        const int32_t at = line.Find(arrow);
        if (at >= 1) {
            if (textSeen && !indexSeen) number = taken.FirstFreeAbove(number);
            ReadTimingLine(line, at, start, end);
            indexSeen = textSeen = false;
            continue;
        }
        textSeen = true;
        taken.Take(number);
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
