#pragma once
// A track's subtitle file held in memory (an anonymous memory file), with a
// path the plug-in's readers open as they open any file. Nothing is written
// to disk; the memory goes with the object.

#include <string>

#include "track/subtitle_source.h"

class xcSubtitleManager;

class DocumentFile {
  public:
    // Holds `bytes`; path() is empty when the memory file cannot be made.
    explicit DocumentFile(const std::string& bytes);
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    int descriptor_ = -1;
    std::string path_;
};

// Loads a text source's document into `manager` with the reader of its
// syntax, exactly as the same file on disk would load. False when it does
// not load.
bool LoadSubtitleDocument(xcSubtitleManager& manager, const SubtitleDocument& document);
