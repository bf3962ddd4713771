/*
 * Owns a deep copy of a stream's parameters and one cloned packet for each Add, held until Clear
 * or the destructor frees them.
 */
#include "bitmap/bitmap_packets.h"

#include <new>

BitmapPackets::BitmapPackets(const AVCodecParameters& stream, AVRational timeBase)
    : parameters_(avcodec_parameters_alloc()), timeBase_(timeBase) {
    if (!parameters_ || avcodec_parameters_copy(parameters_, &stream) < 0) {
        // No destructor runs after a throwing constructor.
        avcodec_parameters_free(&parameters_);
        throw std::bad_alloc();
    }
}

BitmapPackets::~BitmapPackets() {
    Clear();
    avcodec_parameters_free(&parameters_);
}

void BitmapPackets::Add(const AVPacket& packet) {
    AVPacket* copy = av_packet_clone(&packet);
    if (!copy) throw std::bad_alloc();
    try {
        packets_.push_back(copy);
    } catch (...) {
        // The clone has no other owner until push_back succeeds.
        av_packet_free(&copy);
        throw;
    }
}

void BitmapPackets::Clear() {
    for (AVPacket*& packet : packets_) av_packet_free(&packet);
    packets_.clear();
}
