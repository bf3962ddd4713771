/*
 * Gives bytes held in memory a path by writing them to an anonymous memory file, for a reader that
 * takes paths.
 */
#include "track/document_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "subtitle/subtitle_format.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

bool WriteAll(int descriptor, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

DocumentFile::DocumentFile(const std::string& bytes) {
    descriptor_ = memfd_create("subburn-track", MFD_CLOEXEC);
    if (descriptor_ < 0) return;
    // The path stays empty on failure, which is how callers notice; the destructor still closes
    // the descriptor.
    if (!WriteAll(descriptor_, bytes)) return;
    // The path works only while this object lives, since it names the open descriptor.
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

DocumentFile::~DocumentFile() {
    if (descriptor_ >= 0) close(descriptor_);
}

bool LoadSubtitleDocument(xcSubtitleManager& manager, const SubtitleDocument& document) {
    const DocumentFile file(document.bytes);
    if (file.path().empty()) return false;
    return manager.LoadAs(file.path().c_str(), document.syntax == SubtitleDocument::Syntax::kAss
                                                   ? FORMAT_ASS
                                                   : FORMAT_SRT);
}
