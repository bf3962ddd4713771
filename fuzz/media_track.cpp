// Arbitrary bytes as a file that libavformat probes by content: opened,
// its subtitle streams listed and counted, the default track read into its
// source and, when it is text, loaded by the plug-in's readers.

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "input_files.h"
#include "subtitle/xc_subtitle_manager.h"
#include "track/document_loading.h"
#include "track/loaded_track.h"
#include "track/packet_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    static InputFiles files;
    const std::string path = files.Write("input", data, size);
    if (path.empty()) return 0;
    std::string error;
    if (std::unique_ptr<MediaFile> file = MediaFile::Open(path, &error)) {
        std::vector<SubtitleTrack> tracks = file->tracks();
        CountTrackEvents(*file, &tracks, nullptr, &error);
    }
    LoadedTrack loaded;
    if (!LoadTrack(path, "", nullptr, &loaded, &error)) return 0;
    if (const SubtitleDocument* document = loaded.source->GetText()) {
        xcSubtitleManager manager;
        if (LoadSubtitleDocument(manager, *document)) (void)manager.GetText(1000);
    }
    return 0;
}
