#pragma once
// An in-memory Core Media sample buffer of linear PCM audio: a format description (which may be
// missing), a sample count and the bytes. Non-interleaved data holds the channels one after another.
#include "Platform/AVFoundation/AVAudioFormat.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace avfoundation {

class AVAudioPCMBuffer;

struct CMAudioFormatDescription {
    AudioStreamBasicDescription streamDescription;
};

struct CMSampleBuffer {
    std::optional<CMAudioFormatDescription> formatDescription;
    int64_t numSamples = 0;
    std::vector<std::byte> dataBuffer;
};

inline constexpr int32_t kCMSampleBufferError_ArrayTooSmall = -12737;
inline constexpr int32_t kCMSampleBufferError_BufferHasNoSampleSizes = -12735;

inline const CMAudioFormatDescription* CMSampleBufferGetFormatDescription(const CMSampleBuffer& buffer) {
    return buffer.formatDescription ? &*buffer.formatDescription : nullptr;
}
inline const AudioStreamBasicDescription* CMAudioFormatDescriptionGetStreamBasicDescription(
    const CMAudioFormatDescription* description) {
    return description ? &description->streamDescription : nullptr;
}
inline int64_t CMSampleBufferGetNumSamples(const CMSampleBuffer& buffer) { return buffer.numSamples; }

// Copies `frameCount` frames from `frameOffset` into the buffer list of `destination`, whose format
// must have the sample buffer's layout. Returns 0, or a Core Media error status when the frames
// are not all there or do not fit.
int32_t CMSampleBufferCopyPCMDataIntoAudioBufferList(const CMSampleBuffer& buffer, int32_t frameOffset,
                                                     int32_t frameCount, AVAudioPCMBuffer& destination);

}  // namespace avfoundation
