/*
 * Copies a range of PCM frames from the sample buffer's one byte block into the separate buffers
 * of an AVAudioPCMBuffer, once layout, range and size have been checked.
 */
#include "Platform/AVFoundation/CMSampleBuffer.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <cstring>

namespace avfoundation {

int32_t CMSampleBufferCopyPCMDataIntoAudioBufferList(const CMSampleBuffer& buffer, int32_t frameOffset,
                                                     int32_t frameCount, AVAudioPCMBuffer& destination) {
    const auto& format = destination.format();
    if (!buffer.formatDescription || !(buffer.formatDescription->streamDescription == format.streamDescription()))
        return kCMSampleBufferError_BufferHasNoSampleSizes;
    // Adding in 64 bits keeps an offset and count near the int32_t limit from wrapping past the
    // check.
    if (frameOffset < 0 || frameCount < 0 || int64_t(frameOffset) + frameCount > buffer.numSamples ||
        uint32_t(frameCount) > destination.frameCapacity())
        return kCMSampleBufferError_ArrayTooSmall;
    const size_t frameBytes = format.bytesPerFrameInBuffer();
    const size_t channelBlock = size_t(buffer.numSamples) * frameBytes;
    if (buffer.dataBuffer.size() < channelBlock * format.bufferCount()) return kCMSampleBufferError_ArrayTooSmall;
    // Source blocks lie numSamples frames apart, whatever frameCount is: with 100 frames of
    // two-channel planar float and offset 10, channel 1 is read from byte 400 + 40 = 440.
    for (uint32_t b = 0; b < format.bufferCount(); ++b)
        std::memcpy(destination.bufferData(b), buffer.dataBuffer.data() + b * channelBlock + frameOffset * frameBytes,
                    size_t(frameCount) * frameBytes);
    return 0;
}

}  // namespace avfoundation
