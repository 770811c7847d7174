#pragma once
// A linear PCM format: sample type, rate, channel count and layout in memory.
#include <cstdint>
#include <optional>
#include <string>

namespace avfoundation {

enum class AVAudioCommonFormat { pcmFormatFloat32, pcmFormatFloat64, pcmFormatInt16, pcmFormatInt32 };

// The stream description a Core Media sample buffer carries (linear PCM only).
struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    bool operator==(const AudioStreamBasicDescription&) const = default;
};

inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
inline constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
inline constexpr uint32_t kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;

class AVAudioFormat {
public:
    // Channel counts above this are refused, as no audio device or file here has more.
    static constexpr uint32_t maximumChannelCount = 64;

    // Nothing when the rate is not positive and finite or the channel count is 0 or too large.
    static std::optional<AVAudioFormat> make(AVAudioCommonFormat commonFormat, double sampleRate,
                                             uint32_t channelCount, bool interleaved);
    // Nothing for anything but packed linear PCM of 16/32-bit integers or 32/64-bit floats.
    static std::optional<AVAudioFormat> make(const AudioStreamBasicDescription& description);
    // 32-bit float, non-interleaved: the platform's standard processing format.
    static std::optional<AVAudioFormat> standard(double sampleRate, uint32_t channelCount);

    AVAudioCommonFormat commonFormat() const noexcept { return commonFormat_; }
    double sampleRate() const noexcept { return sampleRate_; }
    uint32_t channelCount() const noexcept { return channelCount_; }
    bool isInterleaved() const noexcept { return interleaved_; }

    uint32_t bytesPerSample() const noexcept;
    // One buffer per channel when non-interleaved, else a single buffer.
    uint32_t bufferCount() const noexcept { return interleaved_ ? 1 : channelCount_; }
    uint32_t bytesPerFrameInBuffer() const noexcept {
        return bytesPerSample() * (interleaved_ ? channelCount_ : 1);
    }
    AudioStreamBasicDescription streamDescription() const;
    // For example "<AVAudioFormat: 2 ch, 44100 Hz, Float32, deinterleaved>".
    std::string description() const;

    bool operator==(const AVAudioFormat&) const = default;

private:
    AVAudioFormat(AVAudioCommonFormat commonFormat, double sampleRate, uint32_t channelCount,
                  bool interleaved)
        : commonFormat_(commonFormat), sampleRate_(sampleRate), channelCount_(channelCount),
          interleaved_(interleaved) {}

    AVAudioCommonFormat commonFormat_;
    double sampleRate_;
    uint32_t channelCount_;
    bool interleaved_;
};

}  // namespace avfoundation
