/*
 * Holds PCM samples in one zeroed block, divided into one buffer per channel or a single
 * interleaved one, and converts channels to and from float. Both copy directions check their range
 * first, then let a shared helper find the channel's first sample and stride for the actual sample
 * type. The frame length is separate from the samples: storing does not change it, so the caller
 * sets it afterwards.
 */
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace avfoundation {

std::unique_ptr<AVAudioPCMBuffer> AVAudioPCMBuffer::make(const AVAudioFormat& format,
                                                         uint64_t frameCapacity) {
    // The capacity comes in as 64 bits so that too large a value is refused, not cut: 4294967296
    // would otherwise turn into 0.
    if (frameCapacity == 0 || frameCapacity > UINT32_MAX) return nullptr;
    try {
        return std::unique_ptr<AVAudioPCMBuffer>(
            new AVAudioPCMBuffer(format, static_cast<uint32_t>(frameCapacity)));
    } catch (const std::bad_alloc&) {
        // Failed allocations end as null, like a refused capacity, so callers have one result to
        // test.
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

AVAudioPCMBuffer::AVAudioPCMBuffer(const AVAudioFormat& format, uint32_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
    const size_t bufferBytes = bufferByteCapacity();
    // Rounds up to whole doubles, so each buffer starts on a double boundary whatever its sample
    // type. Three Int16 samples take 6 bytes and get one double; three floats take 12 and get two.
    const size_t elementsPerBuffer = (bufferBytes + sizeof(double) - 1) / sizeof(double);
    storage_.assign(elementsPerBuffer * format.bufferCount(), 0.0);
    // These pointers lead into `storage_`, which must not be resized after this.
    for (uint32_t b = 0; b < format.bufferCount(); ++b)
        bufferPointers_.push_back(reinterpret_cast<std::byte*>(storage_.data() + b * elementsPerBuffer));
}

// Changes the count alone; samples beyond the new length keep their values.
void AVAudioPCMBuffer::setFrameLength(uint32_t frameLength) {
    if (frameLength > frameCapacity_) throw std::out_of_range("frame length beyond the buffer's capacity");
    frameLength_ = frameLength;
}

// Null for other sample types. An interleaved format has a single pointer here, with the channels'
// samples alternating behind it, so index by channel only when the format is deinterleaved.
float* const* AVAudioPCMBuffer::floatChannelData() noexcept {
    if (format_.commonFormat() != AVAudioCommonFormat::pcmFormatFloat32) return nullptr;
    return reinterpret_cast<float* const*>(bufferPointers_.data());
}

const float* const* AVAudioPCMBuffer::floatChannelData() const noexcept {
    if (format_.commonFormat() != AVAudioCommonFormat::pcmFormatFloat32) return nullptr;
    return reinterpret_cast<const float* const*>(bufferPointers_.data());
}

int16_t* const* AVAudioPCMBuffer::int16ChannelData() noexcept {
    if (format_.commonFormat() != AVAudioCommonFormat::pcmFormatInt16) return nullptr;
    return reinterpret_cast<int16_t* const*>(bufferPointers_.data());
}

namespace {

// Integers are divided by the magnitude of their lowest value: -32768 becomes -1.0, and 32767 just
// under 1.0.
template <typename Sample>
float toFloat(Sample value) {
    if constexpr (std::is_same_v<Sample, int16_t>) return float(value) / 32768.0f;
    else if constexpr (std::is_same_v<Sample, int32_t>) return float(double(value) / 2147483648.0);
    else return float(value);
}

// Integers are scaled by their highest value, so 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
// 16384 after rounding. An Int16 of -32768 thus comes back from float as -32767. Floating-point
// targets are neither clamped nor cleared of NaN.
template <typename Sample>
Sample fromFloat(float value) {
    if constexpr (std::is_same_v<Sample, int16_t>) {
        // Clamping lets NaN through, and rounding it to an integer has no defined value.
        if (std::isnan(value)) return 0;
        return Sample(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    } else if constexpr (std::is_same_v<Sample, int32_t>) {
        if (std::isnan(value)) return 0;
        // Worked in double because float cannot hold 2147483647: it would round up to 2147483648
        // and overflow the sample.
        return Sample(std::llround(std::clamp(double(value), -1.0, 1.0) * 2147483647.0));
    } else {
        return Sample(value);
    }
}

// Calls `body` with the typed base pointer of the channel and the distance between its samples.
template <typename Body>
void withChannel(const AVAudioFormat& format, std::byte* const* buffers, uint32_t channel, Body body) {
    // For channel 1 of interleaved stereo Int16 the base lies 2 bytes into the single buffer and
    // the stride is 2 samples. Deinterleaved, the channel has its own buffer and a stride of 1.
    const uint32_t stride = format.isInterleaved() ? format.channelCount() : 1;
    std::byte* base = format.isInterleaved() ? buffers[0] + size_t(channel) * format.bytesPerSample()
                                             : buffers[channel];
    switch (format.commonFormat()) {
        case AVAudioCommonFormat::pcmFormatFloat32: body(reinterpret_cast<float*>(base), stride); break;
        case AVAudioCommonFormat::pcmFormatFloat64: body(reinterpret_cast<double*>(base), stride); break;
        case AVAudioCommonFormat::pcmFormatInt16: body(reinterpret_cast<int16_t*>(base), stride); break;
        case AVAudioCommonFormat::pcmFormatInt32: body(reinterpret_cast<int32_t*>(base), stride); break;
    }
}

// Adds in 64 bits, as a start of 4294967295 with a count of 2 would wrap to 1. The limit is the
// capacity, not the frame length, so samples can be stored before the length is set.
void checkRange(const AVAudioPCMBuffer& buffer, uint32_t channel, uint32_t start, uint32_t count) {
    if (channel >= buffer.format().channelCount() || uint64_t(start) + count > buffer.frameCapacity())
        throw std::out_of_range("samples beyond the buffer");
}

}  // namespace

void AVAudioPCMBuffer::copyChannelAsFloat(uint32_t channel, uint32_t start, uint32_t count,
                                          float* destination) const {
    checkRange(*this, channel, start, count);
    if (count == 0) return;  // `destination` may then be null, which memcpy must never get
    withChannel(format_, bufferPointers_.data(), channel, [&](auto* samples, uint32_t stride) {
        using Sample = std::remove_pointer_t<decltype(samples)>;
        // Float samples lying side by side need no conversion. That holds for deinterleaved data
        // and for interleaved mono.
        if constexpr (std::is_same_v<Sample, float>) {
            if (stride == 1) {
                std::memcpy(destination, samples + start, size_t(count) * sizeof(float));
                return;
            }
        }
        // Steps by whole frames: with a stride of 2, frame 10 is at index 20 from the channel's
        // base.
        for (uint32_t i = 0; i < count; ++i) destination[i] = toFloat(samples[size_t(start + i) * stride]);
    });
}

void AVAudioPCMBuffer::storeChannelFromFloat(uint32_t channel, uint32_t start, uint32_t count,
                                             const float* source) {
    checkRange(*this, channel, start, count);
    if (count == 0) return;  // `source` may then be null (an empty read), which memcpy must never get
    withChannel(format_, bufferPointers_.data(), channel, [&](auto* samples, uint32_t stride) {
        using Sample = std::remove_pointer_t<decltype(samples)>;
        if constexpr (std::is_same_v<Sample, float>) {
            if (stride == 1) {
                std::memcpy(samples + start, source, size_t(count) * sizeof(float));
                return;
            }
        }
        // Writes this channel's samples alone; in an interleaved buffer the other channels between
        // them stay as they were.
        for (uint32_t i = 0; i < count; ++i)
            samples[size_t(start + i) * stride] = fromFloat<Sample>(source[i]);
    });
}

}  // namespace avfoundation
