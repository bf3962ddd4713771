/*
 * Picks the ASS reader for a kAss document and the SRT reader otherwise, and passes on the
 * manager's verdict on the bytes.
 */
#include "track/document_loading.h"

#include "subtitle/subtitle_format.h"
#include "subtitle/xc_subtitle_manager.h"

bool LoadSubtitleDocument(xcSubtitleManager& manager, const SubtitleDocument& document) {
    return manager.LoadBytesAs(document.bytes, document.syntax == SubtitleDocument::Syntax::kAss
                                                   ? FORMAT_ASS
                                                   : FORMAT_SRT);
}
