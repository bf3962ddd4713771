#pragma once
// The interface every subtitle parser implements: load a file, say whether
// one was loaded, and answer the text active at a time in the parser's own
// encoding (the slot of the other encoding answers null).

#include <cstdint>
#include <string>

class IParser {
  public:
    virtual ~IParser() = default;

    // Reads and parses the file at `path` (UTF-8 or ANSI bytes).
    virtual bool Load(const char* path) = 0;
    // Parses a file already read into memory (`bytes`, the whole file), so
    // that a caller that has read it need not have it read again.
    virtual bool LoadBytes(const std::string& bytes) = 0;
    // True once any Load succeeded; never cleared again.
    virtual bool IsLoaded() const = 0;
    // The text active at `time` ms, owned by the parser and valid until its
    // next lookup; null for a negative time or the other encoding.
    virtual const char* GetText(int64_t time) = 0;
    virtual const char16_t* GetTextW(int64_t time) = 0;
    // The same for what is on screen at `time`: an entry from its start up
    // to, not including, its end.
    virtual const char* GetShownText(int64_t time) = 0;
    virtual const char16_t* GetShownTextW(int64_t time) = 0;
};
