#pragma once
// Warnings about fonts a script names that the machine lacks: libass tells
// which font file it chose for each name, and a name that file does not
// carry was substituted. One warning per name, naming the font used.

#include <functional>
#include <set>
#include <string>

class FontWarnings {
  public:
    using Sink = std::function<void(const std::string&)>;
    explicit FontWarnings(Sink sink) : sink_(std::move(sink)) {}

    // One of libass's messages; only its font choices are looked at.
    void Message(const std::string& text);

  private:
    Sink sink_;
    std::set<std::string> seen_;  // names already looked at, folded to lower case
};

// What face `index` of the font file at `path` answers to: its first
// family name, and all its family, full and PostScript names; empty when
// the file cannot be read (a font in memory).
struct FaceIdentity {
    std::string family;
    std::set<std::string> names;
};
FaceIdentity IdentifyFace(const std::string& path, int index);
