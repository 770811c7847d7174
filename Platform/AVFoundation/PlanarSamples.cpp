/*
 * Queues float frames per channel; taking from the front only advances start_, which all channels
 * share, and the taken samples are erased later in bulk.
 */
#include "Platform/AVFoundation/PlanarSamples.hpp"

#include <algorithm>

namespace avfoundation {

void PlanarSamples::resize(size_t frames) {
    // The arrays still hold the taken frames: with 3 taken, resize(5) makes them 8 long.
    for (auto& samples : channels_) samples.resize(start_ + frames, 0.0f);
}

// Expects other to have at least as many channels as this queue, and from + count frames.
void PlanarSamples::append(const PlanarSamples& other, size_t from, size_t count) {
    for (uint32_t c = 0; c < channelCount(); ++c) {
        const float* source = other.channel(c) + from;
        channels_[c].insert(channels_[c].end(), source, source + count);
    }
}

void PlanarSamples::dropFront(size_t count) {
    // Of 10 frames, dropping 4 erases nothing (4 taken, 6 left); dropping 2 more does (6 taken, 4
    // left).
    start_ += std::min(count, frameCount());
    // Reclaim the taken front once it outweighs what is left, so the queue never grows unbounded.
    if (start_ > 0 && start_ >= frameCount()) {
        for (auto& samples : channels_) samples.erase(samples.begin(), samples.begin() + ptrdiff_t(start_));
        start_ = 0;
    }
}

std::vector<const uint8_t*> PlanarSamples::pointers() const {
    std::vector<const uint8_t*> result;
    for (uint32_t c = 0; c < channelCount(); ++c) result.push_back(reinterpret_cast<const uint8_t*>(channel(c)));
    return result;
}

// The pointers hold only until the next resize, append or dropFront, which may move the samples.
std::vector<uint8_t*> PlanarSamples::writePointers(size_t frame) {
    std::vector<uint8_t*> result;
    for (uint32_t c = 0; c < channelCount(); ++c) result.push_back(reinterpret_cast<uint8_t*>(channel(c) + frame));
    return result;
}

}  // namespace avfoundation
