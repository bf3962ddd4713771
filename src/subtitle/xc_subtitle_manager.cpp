/*
 * Chooses one of four parsers by syntax and byte-order mark and passes time queries on to it. A
 * load first goes through ResetChoice, then sets activeFormat, lets that parser read, and only
 * then settles textCodePage, since the fallback for ASS text needs the style encoding just read.
 * The getters reach the parser through ActiveParser and answer null while no format is chosen. The
 * cue lists are built straight from the tables instead, with one template serving both character
 * widths.
 */
#include "subtitle/xc_subtitle_manager.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "platform/utf8_decoder.h"
#include "subtitle/cue_lookup.h"
#include "subtitle/reader_extensions.h"
#include "subtitle/subtitle_file_bytes.h"

namespace {

// The code page in which a style's character set writes text: none (the
// ANSI code page) for ANSI_CHARSET and DEFAULT_CHARSET, which scripts name
// whatever their text is, and for numbers that name no character set.
UINT StyleCodePage(int32_t charset) {
    if (charset == 0 || charset == 1) return CP_ACP;
    CHARSETINFO info{};
    // With TCI_SRCCHARSET the function takes the character set number itself in its pointer
    // argument, not an address. Going through uint32_t keeps a negative number from being
    // sign-extended to 64 bits.
    auto* source = reinterpret_cast<DWORD*>(static_cast<uintptr_t>(static_cast<uint32_t>(charset)));
    return TranslateCharsetInfo(source, &info, TCI_SRCCHARSET) ? info.ciACP : CP_ACP;
}

}  // namespace

xcSubtitleManager::xcSubtitleManager() {
    srtParser = std::make_unique<xcSrtParser>();
    assParser = std::make_unique<xcAssParser>();
    srtParserU = std::make_unique<xcSrtParserU>();
    assParserU = std::make_unique<xcAssParserU>();
}

xcSubtitleManager::~xcSubtitleManager() {
    srtParser.reset();
    assParser.reset();
    srtParserU.reset();
    assParserU.reset();
}

bool xcSubtitleManager::Load(const char* path) {
    ResetChoice();
    if (!path || !*path) return false;

    // Read once: the mark, the parser and the UTF-8 test all look at these.
    std::string bytes;
    // Two bytes are the least that LoadChosen needs to test for the mark. A shorter file leaves
    // activeFormat at FORMAT_NONE, so the queries answer null.
    if (!ReadSubtitleFile(path, bytes) || bytes.size() < 2) return false;
    return LoadChosen(bytes, SyntaxOfPath(path, extensionAnyCase));
}

bool xcSubtitleManager::LoadBytesAs(const std::string& bytes, int32_t syntax) {
    ResetChoice();
    if (bytes.size() < 2) return false;
    return LoadChosen(bytes, syntax);
}

bool xcSubtitleManager::LoadEntries(int32_t syntax, const std::string& header,
                                    const std::vector<TimedEntry>& entries) {
    ResetChoice();
    // Nothing to read chooses no parser, as an empty file does.
    if (entries.empty() && header.empty()) return false;
    isUtf16 = false;
    bool loaded = false;
    if (syntax == FORMAT_SRT) {
        activeFormat = FORMAT_SRT;
        loaded = srtParser->LoadEntries(entries);
    } else if (syntax == FORMAT_ASS) {
        activeFormat = FORMAT_ASS;
        loaded = assParser->LoadTrack(header, entries);
    } else {
        return false;
    }
    // The header and the entries share one code page, so a single malformed entry makes the whole
    // track count as not UTF-8.
    bool utf8 = IsValidUtf8(header.data(), header.size());
    for (size_t i = 0; utf8 && i < entries.size(); ++i)
        utf8 = IsValidUtf8(entries[i].text.data(), entries[i].text.size());
    textCodePage = EightBitCodePage(utf8);
    return loaded;
}

bool xcSubtitleManager::HasReaderExtension(const char* path) {
    return SyntaxOfPath(path, false) != FORMAT_NONE;
}

// The map only borrows the parsers, which the unique_ptr members own. Their tables are not cleared
// here; FORMAT_NONE is what hides the cues of an earlier load.
void xcSubtitleManager::ResetChoice() {
    parsers.clear();
    parsers[FORMAT_SRT] = srtParser.get();
    parsers[FORMAT_ASS] = assParser.get();
    parsers[FORMAT_SRT_U] = srtParserU.get();
    parsers[FORMAT_ASS_U] = assParserU.get();
    activeFormat = FORMAT_NONE;
    textCodePage = CP_ACP;
}

bool xcSubtitleManager::LoadChosen(const std::string& bytes, int32_t syntax) {
    isUtf16 = bytes.compare(0, 2, "\xFF\xFE") == 0;
    if (syntax == FORMAT_SRT) {
        activeFormat = isUtf16 ? FORMAT_SRT_U : FORMAT_SRT;
    } else if (syntax == FORMAT_ASS) {
        activeFormat = isUtf16 ? FORMAT_ASS_U : FORMAT_ASS;
    } else {
        return false;
    }
    const bool loaded = parsers[activeFormat]->LoadBytes(bytes);
    // Must follow LoadBytes, because EightBitCodePage may ask the ASS parser for its style
    // encoding. UTF-16 text keeps the CP_ACP set by ResetChoice.
    if (!isUtf16) textCodePage = EightBitCodePage(IsValidUtf8(bytes.data(), bytes.size()));
    return loaded;
}

UINT xcSubtitleManager::EightBitCodePage(bool utf8) const {
    if (utf8) return CP_UTF8;
    return activeFormat == FORMAT_ASS ? StyleCodePage(assParser->StyleEncoding()) : CP_ACP;
}

IParser* xcSubtitleManager::ActiveParser() const {
    if (activeFormat == FORMAT_NONE) return nullptr;
    const auto found = parsers.find(activeFormat);
    return found == parsers.end() ? nullptr : found->second;
}

bool xcSubtitleManager::IsLoaded() const {
    IParser* parser = ActiveParser();
    return parser && parser->IsLoaded();
}

const char* xcSubtitleManager::GetText(int64_t time) {
    IParser* parser = ActiveParser();
    return parser ? parser->GetText(time) : nullptr;
}

const char16_t* xcSubtitleManager::GetTextW(int64_t time) {
    IParser* parser = ActiveParser();
    return parser ? parser->GetTextW(time) : nullptr;
}

const char* xcSubtitleManager::GetShownText(int64_t time) {
    IParser* parser = ActiveParser();
    return parser ? parser->GetShownText(time) : nullptr;
}

const char16_t* xcSubtitleManager::GetShownTextW(int64_t time) {
    IParser* parser = ActiveParser();
    return parser ? parser->GetShownTextW(time) : nullptr;
}

namespace {

template <typename Entry>
ShownCue CueOf(int32_t key, const Entry& entry, bool shown) {
    ShownCue cue;
    cue.key = key;
    cue.start = entry.start;
    cue.end = entry.end;
    cue.shown = shown;
    const auto* text = entry.text.CStr();
    // The pointer type decides at compile time which member is filled; the assignment that would
    // not match the table's character width is never instantiated.
    if constexpr (std::is_same_v<decltype(text), const char16_t*>) {
        cue.textW = text;
    } else {
        cue.text = text;
    }
    return cue;
}

bool Listed(const std::vector<ShownCue>& cues, int32_t key) {
    return std::any_of(cues.begin(), cues.end(),
                       [key](const ShownCue& cue) { return cue.key == key; });
}

}  // namespace

// On false the caller's list is left as it was; true with an empty list means that no cue is shown
// at `time`.
bool xcSubtitleManager::GetShownCues(int64_t time, std::vector<ShownCue>* cues) const {
    if (time < 0 || !ActiveParser()) return false;
    cues->clear();
    VisitEntries([time, cues](const auto& table) {
        VisitShownCues(table, time, [cues](int32_t key, const auto& entry) {
            cues->push_back(CueOf(key, entry, true));
        });
    });
    return true;
}

void xcSubtitleManager::AddPlacingCues(std::vector<ShownCue>* cues, size_t most) const {
    VisitEntries([cues, most](const auto& table) {
        // The list is its own work queue: cues added here are visited in turn. If cue 3 starts at
        // 4000 while cue 2 (2000 to 4500) is shown, cue 2 is added, and then whatever was shown at
        // 2000. An index is used because push_back may move the elements.
        for (size_t next = 0; next < cues->size() && cues->size() < most; ++next) {
            const int64_t came = (*cues)[next].start;
            VisitShownCues(table, came, [cues, most](int32_t key, const auto& entry) {
                // A cue can be found again at its own start or through several others; the key
                // test keeps it single and lets the loop end. The limit is tested again because
                // one visit can deliver several cues.
                if (cues->size() < most && !Listed(*cues, key))
                    cues->push_back(CueOf(key, entry, false));
            });
        }
    });
    // Added cues stand behind the shown ones until this sort puts both kinds in key order; `shown`
    // still tells them apart.
    std::sort(cues->begin(), cues->end(),
              [](const ShownCue& a, const ShownCue& b) { return a.key < b.key; });
}
