/*
 * Picks the reader, SRT for any syntax but kAss, and passes on header and entries; the document's
 * bytes stay unused.
 */
#include "track/document_loading.h"

#include "subtitle/subtitle_format.h"
#include "subtitle/xc_subtitle_manager.h"

bool LoadSubtitleDocument(xcSubtitleManager& manager, const SubtitleDocument& document) {
    return manager.LoadEntries(
        document.syntax == SubtitleDocument::Syntax::kAss ? FORMAT_ASS : FORMAT_SRT,
        document.header, document.entries);
}
