/*
 * Splits a cue at its line feeds and lays out each non-empty line once, as plain text or as styled
 * runs, so that measuring and painting share one stored result. The constructor does the work: it
 * obtains the text as UTF-16, gives up when there are too many line feeds, then walks the lines.
 * CueLine's methods afterwards only choose between the two layouts by isStyled.
 */
#include "render/cue_layout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/codepage.h"

namespace {

constexpr UINT kLayoutFlags = DT_NOPREFIX | DT_CALCRECT | DT_EXTERNALLEADING | DT_WORDBREAK;

// The text to draw in UTF-16: 8-bit text is converted once, in the ANSI
// code page, as DrawTextA would.
std::u16string_view WideText(const void* text, bool isWide, std::u16string& converted) {
    if (!text) return {};
    if (isWide) return std::u16string_view(static_cast<const char16_t*>(text));
    const char* narrow = static_cast<const char*>(text);
    const size_t bytes = std::min<size_t>(std::strlen(narrow), INT32_MAX);
    if (bytes == 0) return {};
    // The first call only counts the units and the second fills the buffer. With an explicit
    // length no terminator is converted, so the returned view holds text alone.
    const int units = MultiByteToWideChar(CP_ACP, 0, narrow, static_cast<int>(bytes), nullptr, 0);
    if (units <= 0) return {};
    converted.assign(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow, static_cast<int>(bytes), converted.data(), units);
    return converted;
}

bool HasTooManyLineFeeds(std::u16string_view text) {
    return std::count(text.begin(), text.end(), u'\n') >= kMaxLineFeeds;
}

// The runs of the line [begin, end) of the text: the spans inside it, and
// the base style between them.
std::vector<StyledRun> RunsOfLine(const TextMarkup& markup, size_t begin, size_t end,
                                  const StyleFontFor& fontFor) {
    std::vector<StyledRun> runs;
    size_t at = begin;
    const auto addRun = [&](size_t runEnd, const TextSpan* span, int style) {
        StyledRun run;
        run.begin = static_cast<uint32_t>(at - begin);
        run.end = static_cast<uint32_t>(runEnd - begin);
        if (span) {
            run.font = fontFor(span->flags);
            run.underline = (span->flags & kSpanUnderline) != 0;
            run.strikeOut = (span->flags & kSpanStrikeOut) != 0;
        }
        run.style = style;
        runs.push_back(run);
        at = runEnd;
    };
    // Works through the spans in stored order: one that starts before `at` loses the part already
    // taken by an earlier run. For the line [10, 20) and a first span [12, 15), the runs are 0-2
    // in style 0, 2-5 in style 1 and 5-10 in style 0.
    for (size_t i = 0; i < markup.spans.size(); ++i) {
        const TextSpan& span = markup.spans[i];
        const size_t first = std::max<size_t>(span.begin, at);
        const size_t last = std::min<size_t>(span.end, end);
        if (first >= last) continue;
        if (first > at) addRun(first, nullptr, 0);
        addRun(last, &span, static_cast<int>(i) + 1);
    }
    if (at < end) addRun(end, nullptr, 0);
    return runs;
}

}  // namespace

size_t CueLine::WrappedCount() const { return isStyled ? styled.lines.size() : plain.lines.size(); }

int CueLine::WrappedWidth(size_t index) const {
    return isStyled ? styled.lines[index].width : plain.lines[index].width;
}

bool CueLine::Measure(RECT* rect) const {
    return isStyled ? MeasureStyledText(styled, rect) : MeasureDrawText(plain, rect);
}

void CueLine::Paint(HDC dc, const RECT& rect, LineAlignment alignment) const {
    if (isStyled) {
        PaintStyledText(dc, styled, rect, alignment);
    } else {
        // Plain lines are centred whatever the alignment. DT_CALCRECT is left out here because
        // DrawText only measures with it.
        PaintDrawText(dc, plain, rect, DT_NOPREFIX | DT_EXTERNALLEADING | DT_WORDBREAK | DT_CENTER);
    }
}

CueLayout::CueLayout(HDC dc, const void* text, bool isWide, int64_t width,
                     const TextMarkup* cueMarkup, const StyleFontFor& fontFor) {
    const std::u16string_view wide = WideText(text, isWide, converted_);
    tooManyLineFeeds = HasTooManyLineFeeds(wide);
    if (tooManyLineFeeds) return;
    if (isWide && cueMarkup && !cueMarkup->Empty()) markup = cueMarkup;
    // The whole text measures as its lines do, plus one empty line for each
    // line feed at the start or after another; drawn, those take no space.
    const DrawTextLayout font = LayOutDrawText(dc, {}, width, kLayoutFlags);
    // Taken from a layout of empty text, so both values are known even if no line follows.
    hasFont = font.font != nullptr;
    lineHeight = font.lineHeight;
    size_t start = 0;
    // The `<=` admits one last pass at the end of the text, which adds nothing. In "\nA\n\nB\n"
    // the line feeds at 0 and 3 each count as an empty line, while the final one does not.
    while (start <= wide.size()) {
        size_t end = wide.find(u'\n', start);
        if (end == std::u16string_view::npos) end = wide.size();
        if (end > start) {
            const std::u16string_view lineText = wide.substr(start, end - start);
            CueLine& line = lines.emplace_back();
            if (markup) {
                line.isStyled = true;
                line.runs = RunsOfLine(*markup, start, end, fontFor);
                line.styled = LayOutStyledText(dc, lineText, line.runs, width, kLayoutFlags);
            } else {
                line.plain = LayOutDrawText(dc, lineText, width, kLayoutFlags);
            }
            measuredLines += static_cast<int64_t>(line.WrappedCount());
        } else if (end < wide.size()) {
            ++measuredLines;
        }
        start = end + 1;
    }
}
