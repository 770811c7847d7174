#pragma once
// Turns any audio (a PCM buffer, float samples at another rate, a Core Media sample buffer or an
// audio or video file) into float samples of one target format, by default 16 kHz mono float.
// Holds no mutable state: one converter may serve several threads at once.
#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace avfoundation {
class AVAudioPCMBuffer;
struct CMSampleBuffer;
}  // namespace avfoundation

namespace velomir {

class AudioConverter {
public:
    // The default target: 32-bit float, 16000 Hz, one channel, non-interleaved.
    static avfoundation::AVAudioFormat defaultTargetFormat();

    explicit AudioConverter(std::optional<avfoundation::AVAudioFormat> targetFormat = std::nullopt,
                            bool debug = false);
    // 32-bit float mono at `sampleRate`, which must be positive and finite (else throws
    // AudioConverterError::failedToCreateSourceFormat).
    explicit AudioConverter(double sampleRate, bool debug = false);

    const AppLogger& logger() const noexcept { return logger_; }
    const avfoundation::AVAudioFormat& targetFormat() const noexcept { return targetFormat_; }
    bool debug() const noexcept { return debug_; }

    // The whole file, its channels averaged, at the target rate. Throws the file's foundation::Error
    // (open and read failures, a damaged file and a rate outside 1-768 kHz included) or
    // AudioConverterError. Memory follows what the file holds, never its header's stated length.
    std::vector<float> resampleAudioFile(const std::filesystem::path& path) const;
    std::vector<float> resampleBuffer(const avfoundation::AVAudioPCMBuffer& buffer) const;
    // One channel of samples to the target's rate / from one rate to another.
    std::vector<float> resample(std::span<const float> samples, double sourceSampleRate) const;
    std::vector<float> resample(std::span<const float> samples, double sourceSampleRate,
                                double destinationSampleRate) const;
    std::vector<float> resampleSampleBuffer(const avfoundation::CMSampleBuffer& sampleBuffer) const;
    // The sample buffer copied into a PCM buffer of its own format.
    std::unique_ptr<avfoundation::AVAudioPCMBuffer> makePCMBuffer(
        const avfoundation::CMSampleBuffer& sampleBuffer) const;
    // `buffer` converted to `format` with its channels averaged; channel 0 of the result. Three or
    // more channels are averaged and interpolated here, without the platform's resampler.
    std::vector<float> convertBuffer(const avfoundation::AVAudioPCMBuffer& buffer,
                                     const avfoundation::AVAudioFormat& format) const;

private:
    std::vector<float> convertWithPlatformConverter(const avfoundation::AVAudioPCMBuffer& buffer,
                                                    const avfoundation::AVAudioFormat& format) const;
    std::vector<float> mixDownAndInterpolate(const avfoundation::AVAudioPCMBuffer& buffer,
                                             const avfoundation::AVAudioFormat& format) const;

    AppLogger logger_;
    avfoundation::AVAudioFormat targetFormat_;
    bool debug_;
};

}  // namespace velomir
