#pragma once
// Bytes held in memory, read by libavformat as if they were a file: an
// AVIOContext that reads and seeks within them. It must outlive the
// format context that reads it.

#include <memory>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

class MemoryInput {
  public:
    // Null when libavformat cannot allocate the context.
    static std::unique_ptr<MemoryInput> Of(std::string bytes);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    AVIOContext* context() const { return context_; }

  private:
    explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    std::string bytes_;
    size_t at_ = 0;
    AVIOContext* context_ = nullptr;
};
