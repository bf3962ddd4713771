#include "subtitle/xc_subtitle_manager.h"

#include <cstdio>
#include <cstring>

#include "subtitle/open_subtitle_file.h"
#include "subtitle/utf8_file.h"

namespace {

// The code page in which a style's character set writes text: none (the
// ANSI code page) for ANSI_CHARSET and DEFAULT_CHARSET, which scripts name
// whatever their text is, and for numbers that name no character set.
UINT StyleCodePage(int32_t charset) {
    if (charset == 0 || charset == 1) return CP_ACP;
    CHARSETINFO info{};
    auto* source = reinterpret_cast<DWORD*>(static_cast<uintptr_t>(static_cast<uint32_t>(charset)));
    return TranslateCharsetInfo(source, &info, TCI_SRCCHARSET) ? info.ciACP : CP_ACP;
}

// The syntax a path's extension names: everything after the last point of
// the whole path, directory names included, compared byte for byte.
int32_t SyntaxOfName(const char* path) {
    const char* point = path ? std::strrchr(path, '.') : nullptr;
    if (!point) return FORMAT_NONE;
    const char* extension = point + 1;
    if (!std::strcmp(extension, "srt")) return FORMAT_SRT;
    if (!std::strcmp(extension, "ass") || !std::strcmp(extension, "ssa")) return FORMAT_ASS;
    return FORMAT_NONE;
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

bool xcSubtitleManager::Load(const char* path) { return LoadAs(path, SyntaxOfName(path)); }

bool xcSubtitleManager::HasReaderExtension(const char* path) {
    return SyntaxOfName(path) != FORMAT_NONE;
}

bool xcSubtitleManager::LoadAs(const char* path, int32_t syntax) {
    parsers.clear();
    parsers[FORMAT_SRT] = srtParser.get();
    parsers[FORMAT_ASS] = assParser.get();
    parsers[FORMAT_SRT_U] = srtParserU.get();
    parsers[FORMAT_ASS_U] = assParserU.get();
    activeFormat = FORMAT_NONE;
    textCodePage = CP_ACP;
    if (!path || !*path) return false;

    FILE* file = OpenSubtitleFile(path, "rb");
    if (!file) return false;
    unsigned char mark[2];
    const size_t got = std::fread(mark, 1, 2, file);
    std::fclose(file);
    if (got < 2) return false;
    isUtf16 = mark[0] == 0xFF && mark[1] == 0xFE;

    if (syntax == FORMAT_SRT) {
        activeFormat = isUtf16 ? FORMAT_SRT_U : FORMAT_SRT;
    } else if (syntax == FORMAT_ASS) {
        activeFormat = isUtf16 ? FORMAT_ASS_U : FORMAT_ASS;
    } else {
        return false;
    }
    const bool loaded = parsers[activeFormat]->Load(path);
    if (!isUtf16) textCodePage = EightBitCodePage(path);
    return loaded;
}

UINT xcSubtitleManager::EightBitCodePage(const char* path) const {
    if (IsUtf8File(path)) return CP_UTF8;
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
