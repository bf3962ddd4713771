/*
 * Serves a string's bytes to libavformat through an AVIOContext whose callbacks receive the
 * MemoryInput as their opaque pointer. Read and Seek share one position, which stays between 0 and
 * the number of bytes. The object lives on the heap, so that pointer holds while its unique_ptr is
 * moved.
 */
#include "track/memory_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

std::unique_ptr<MemoryInput> MemoryInput::Of(std::string bytes) {
    constexpr int kBufferSize = 1 << 16;
    std::unique_ptr<MemoryInput> input(new MemoryInput(std::move(bytes)));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return nullptr;
    input->context_ = avio_alloc_context(buffer, kBufferSize, 0, input.get(), &MemoryInput::Read,
                                         nullptr, &MemoryInput::Seek);
    // The context takes over the buffer only once it exists, so a failure frees the buffer here.
    if (!input->context_) {
        av_free(buffer);
        return nullptr;
    }
    return input;
}

MemoryInput::~MemoryInput() {
    if (!context_) return;
    // The context does not free its buffer, and libavformat may have replaced it, so the current
    // one goes first.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
}

int MemoryInput::Read(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const size_t left = input->bytes_.size() - input->at_;
    if (left == 0) return AVERROR_EOF;
    const size_t count = std::min(left, static_cast<size_t>(std::max(size, 0)));
    std::memcpy(buffer, input->bytes_.data() + input->at_, count);
    input->at_ += count;
    return static_cast<int>(count);
}

int64_t MemoryInput::Seek(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<int64_t>(input->bytes_.size());
    // A question about the size, which leaves the position alone.
    if (whence & AVSEEK_SIZE) return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = static_cast<int64_t>(input->at_);
            break;
        case SEEK_END:
            base = size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Tested before adding, so the sum cannot overflow: at 40 of 100 bytes, SEEK_CUR takes offsets
    // from -40 to 60.
    if (offset < -base || offset > size - base) return AVERROR(EINVAL);
    input->at_ = static_cast<size_t>(base + offset);
    return base + offset;
}
