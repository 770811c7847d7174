#pragma once
// A block of PCM frames in one format: a fixed capacity and a frame length (the valid frames).
// Non-interleaved formats hold one buffer per channel, interleaved formats one buffer.
#include "Platform/AVFoundation/AVAudioFormat.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace avfoundation {

class AVAudioPCMBuffer {
public:
    // Nothing when the capacity is 0 or at least 2^32 frames, or the memory cannot be had.
    static std::unique_ptr<AVAudioPCMBuffer> make(const AVAudioFormat& format, uint64_t frameCapacity);

    const AVAudioFormat& format() const noexcept { return format_; }
    uint32_t frameCapacity() const noexcept { return frameCapacity_; }
    uint32_t frameLength() const noexcept { return frameLength_; }
    // Throws std::out_of_range beyond the capacity.
    void setFrameLength(uint32_t frameLength);

    // Per-buffer sample pointers of the matching sample type, or null for another type.
    float* const* floatChannelData() noexcept;
    const float* const* floatChannelData() const noexcept;
    int16_t* const* int16ChannelData() noexcept;

    // The raw buffers (the "audio buffer list").
    uint32_t bufferCount() const noexcept { return format_.bufferCount(); }
    std::byte* bufferData(uint32_t index) noexcept { return bufferPointers_[index]; }
    const std::byte* bufferData(uint32_t index) const noexcept { return bufferPointers_[index]; }
    size_t bufferByteCapacity() const noexcept {
        return size_t(frameCapacity_) * format_.bytesPerFrameInBuffer();
    }

    // Sample access in float whatever the format, for `count` frames from `start`.
    void copyChannelAsFloat(uint32_t channel, uint32_t start, uint32_t count, float* destination) const;
    void storeChannelFromFloat(uint32_t channel, uint32_t start, uint32_t count, const float* source);

private:
    AVAudioPCMBuffer(const AVAudioFormat& format, uint32_t frameCapacity);

    AVAudioFormat format_;
    uint32_t frameCapacity_;
    uint32_t frameLength_ = 0;
    std::vector<double> storage_;  // double elements keep every sample type aligned
    std::vector<std::byte*> bufferPointers_;
};

}  // namespace avfoundation
