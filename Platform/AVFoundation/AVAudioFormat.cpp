/*
 * Validates linear PCM formats and translates them to and from the stream description of a sample
 * buffer. Both the standard format and the one read from a description pass through the same basic
 * checks, so an existing format has a finite positive rate and an accepted channel count. Byte
 * sizes are derived from the sample type and layout, not stored.
 */
#include "Platform/AVFoundation/AVAudioFormat.hpp"

#include <cmath>
#include <sstream>

namespace avfoundation {

std::optional<AVAudioFormat> AVAudioFormat::make(AVAudioCommonFormat commonFormat, double sampleRate,
                                                 uint32_t channelCount, bool interleaved) {
    // NaN fails the finite test; a plain comparison with 0 would let it through.
    if (!std::isfinite(sampleRate) || sampleRate <= 0) return std::nullopt;
    if (channelCount == 0 || channelCount > maximumChannelCount) return std::nullopt;
    return AVAudioFormat(commonFormat, sampleRate, channelCount, interleaved);
}

std::optional<AVAudioFormat> AVAudioFormat::standard(double sampleRate, uint32_t channelCount) {
    return make(AVAudioCommonFormat::pcmFormatFloat32, sampleRate, channelCount, false);
}

// Accepts a description only if its flags, bit depth and byte counts agree. A result of
// streamDescription() is accepted and gives back an equal format.
std::optional<AVAudioFormat> AVAudioFormat::make(const AudioStreamBasicDescription& d) {
    if (d.mFormatID != kAudioFormatLinearPCM || d.mFramesPerPacket != 1) return std::nullopt;
    const bool isFloat = d.mFormatFlags & kAudioFormatFlagIsFloat;
    const bool isSigned = d.mFormatFlags & kAudioFormatFlagIsSignedInteger;
    // Stays empty for unsigned integers and other bit depths, such as 24. If the float and signed
    // flags are both set, float wins.
    std::optional<AVAudioCommonFormat> common;
    if (isFloat && d.mBitsPerChannel == 32) common = AVAudioCommonFormat::pcmFormatFloat32;
    if (isFloat && d.mBitsPerChannel == 64) common = AVAudioCommonFormat::pcmFormatFloat64;
    if (!isFloat && isSigned && d.mBitsPerChannel == 16) common = AVAudioCommonFormat::pcmFormatInt16;
    if (!isFloat && isSigned && d.mBitsPerChannel == 32) common = AVAudioCommonFormat::pcmFormatInt32;
    if (!common) return std::nullopt;
    const bool interleaved = !(d.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    // For stereo Int16 the bytes per frame must be 4 when interleaved, but 2 when each channel has
    // its own buffer.
    auto format = make(*common, d.mSampleRate, d.mChannelsPerFrame, interleaved);
    // The byte counts must agree with the layout they describe, or copies would overrun.
    if (!format || d.mBytesPerFrame != format->bytesPerFrameInBuffer() ||
        d.mBytesPerPacket != d.mBytesPerFrame)
        return std::nullopt;
    return format;
}

uint32_t AVAudioFormat::bytesPerSample() const noexcept {
    switch (commonFormat_) {
        case AVAudioCommonFormat::pcmFormatFloat32: return 4;
        case AVAudioCommonFormat::pcmFormatFloat64: return 8;
        case AVAudioCommonFormat::pcmFormatInt16: return 2;
        case AVAudioCommonFormat::pcmFormatInt32: return 4;
    }
    return 4;
}

AudioStreamBasicDescription AVAudioFormat::streamDescription() const {
    AudioStreamBasicDescription d;
    d.mSampleRate = sampleRate_;
    d.mFormatID = kAudioFormatLinearPCM;
    const bool isFloat = commonFormat_ == AVAudioCommonFormat::pcmFormatFloat32 ||
                         commonFormat_ == AVAudioCommonFormat::pcmFormatFloat64;
    d.mFormatFlags = (isFloat ? kAudioFormatFlagIsFloat : kAudioFormatFlagIsSignedInteger) |
                     kAudioFormatFlagIsPacked | (interleaved_ ? 0 : kAudioFormatFlagIsNonInterleaved);
    // Counts one buffer, not all channels: deinterleaved stereo Float32 gives 4, interleaved gives
    // 8.
    d.mBytesPerFrame = bytesPerFrameInBuffer();
    d.mBytesPerPacket = d.mBytesPerFrame;
    d.mFramesPerPacket = 1;
    d.mChannelsPerFrame = channelCount_;
    d.mBitsPerChannel = bytesPerSample() * 8;
    return d;
}

std::string AVAudioFormat::description() const {
    // Indexed by the enum's value, so the order must follow AVAudioCommonFormat.
    static const char* names[] = {"Float32", "Float64", "Int16", "Int32"};
    std::ostringstream text;
    // Keeps the text independent of the global locale, which might write 44100 with a thousands
    // separator.
    text.imbue(std::locale::classic());
    text << "<AVAudioFormat: " << channelCount_ << " ch, " << sampleRate_ << " Hz, "
         << names[static_cast<int>(commonFormat_)] << (interleaved_ ? ", interleaved>" : ", deinterleaved>");
    return text.str();
}

}  // namespace avfoundation
