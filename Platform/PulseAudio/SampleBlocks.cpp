#include "Platform/PulseAudio/SampleBlocks.hpp"

#include <algorithm>
#include <cstring>

namespace pulsedesktop {

SampleBlocks::SampleBlocks(size_t samplesPerBlock) : samplesPerBlock_(std::max<size_t>(1, samplesPerBlock)) {
    block_.reserve(samplesPerBlock_);
}

void SampleBlocks::add(const void* bytes, size_t length, const std::function<void(std::span<const float>)>& onBlock) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    auto push = [&](float sample) {
        block_.push_back(sample);
        if (block_.size() == samplesPerBlock_) {
            onBlock(block_);
            block_.clear();
        }
    };
    for (size_t at = 0; at < length;) {
        const size_t take = std::min(sizeof(float) - partialBytes_, length - at);
        if (data) std::memcpy(partial_ + partialBytes_, data + at, take);
        else std::memset(partial_ + partialBytes_, 0, take);
        partialBytes_ += take;
        at += take;
        if (partialBytes_ == sizeof(float)) {
            float sample;
            std::memcpy(&sample, partial_, sizeof sample);
            push(sample);
            partialBytes_ = 0;
        }
    }
}

void SampleBlocks::flush(const std::function<void(std::span<const float>)>& onBlock) {
    partialBytes_ = 0;
    if (block_.empty()) return;
    onBlock(block_);
    block_.clear();
}

}  // namespace pulsedesktop
