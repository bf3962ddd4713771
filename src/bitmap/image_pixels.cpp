#include "bitmap/image_pixels.h"

#include <string>
#include <vector>

namespace {

// The sets that keep their pixels: the one on screen and those just before
// it, for a frame that steps back a little.
constexpr size_t kKeptSets = 3;

}  // namespace

ImagePixels::ImagePixels(std::shared_ptr<const BitmapPackets> packets)
    : packets_(std::move(packets)) {}

const ImageSet* ImagePixels::Kept(int order) const {
    for (const auto& entry : kept_)
        if (entry.first == order) return &entry.second;
    return nullptr;
}

bool ImagePixels::Restart() {
    std::string error;
    decoder_ = BitmapDecoder::Open(packets_->parameters(), packets_->timeBase(), &error);
    next_ = 0;
    produced_ = 0;
    kept_.clear();
    return decoder_ != nullptr;
}

const ImageSet* ImagePixels::Decoded(int order) {
    if (const ImageSet* set = Kept(order)) return set;
    if ((!decoder_ || order < produced_) && !Restart()) return nullptr;
    std::vector<ImageSet> sets;
    while (produced_ <= order && next_ < packets_->Count()) {
        sets.clear();
        decoder_->Decode(packets_->At(next_++), &sets);
        for (ImageSet& set : sets) {
            const int decodedOrder = produced_++;
            // Sets before the one asked for are passed over, pixels and all.
            if (decodedOrder < order) continue;
            kept_.emplace_back(decodedOrder, std::move(set));
            if (kept_.size() > kKeptSets) kept_.pop_front();
        }
    }
    return Kept(order);
}
