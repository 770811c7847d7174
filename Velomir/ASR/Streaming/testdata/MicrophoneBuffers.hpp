#pragma once
// For tests only: 16 kHz mono samples handed to `push` in 100 ms buffers, as a microphone hands
// them over (the last one shorter).
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace velomir::testing {

inline void pushInTenths(const std::vector<float>& samples,
                         const std::function<void(const avfoundation::AVAudioPCMBuffer&)>& push) {
    const auto format = *avfoundation::AVAudioFormat::standard(16000, 1);
    for (std::size_t at = 0; at < samples.size(); at += 1600) {
        const auto count = std::uint32_t(std::min<std::size_t>(1600, samples.size() - at));
        auto buffer = avfoundation::AVAudioPCMBuffer::make(format, count);
        buffer->setFrameLength(count);
        buffer->storeChannelFromFloat(0, 0, count, samples.data() + at);
        push(*buffer);
    }
}

}  // namespace velomir::testing
