#pragma once
// Converts PCM buffers between formats: sample type, layout, channel count and rate.
// The caller pulls output; the converter asks an input block for source buffers as it needs them.
// Channels are remapped: output channel c takes input channel c (a mono input feeds every output
// channel; output channels beyond a multi-channel input are silent), unless downmix is set and the
// output has one channel, which then takes the average of every input channel.
#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/Foundation/Error.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace avfoundation {

class AVAudioPCMBuffer;

enum class AVAudioConverterInputStatus { haveData, noDataNow, endOfStream };
enum class AVAudioConverterOutputStatus { haveData, inputRanDry, endOfStream, error };

// Asked for input with the number of frames the converter would like; sets the status and returns
// the buffer for haveData (which must stay valid until the next call), else null.
using AVAudioConverterInputBlock =
    std::function<const AVAudioPCMBuffer*(uint32_t inNumberOfPackets, AVAudioConverterInputStatus& outStatus)>;

inline constexpr const char* AVSampleRateConverterAlgorithm_Normal = "normal";
inline constexpr const char* AVSampleRateConverterAlgorithm_Mastering = "mastering";
inline constexpr int AVAudioQualityMax = 127;

class AVAudioConverter {
public:
    // Nothing when the two formats cannot be converted into one another.
    static std::unique_ptr<AVAudioConverter> make(const AVAudioFormat& from, const AVAudioFormat& to);
    ~AVAudioConverter();
    AVAudioConverter(const AVAudioConverter&) = delete;
    AVAudioConverter& operator=(const AVAudioConverter&) = delete;

    const AVAudioFormat& inputFormat() const noexcept;
    const AVAudioFormat& outputFormat() const noexcept;

    // Set before the first conversion. The mastering algorithm at high quality runs a band-limited
    // resampler with a very long filter; the normal one a shorter, faster filter.
    void setSampleRateConverterAlgorithm(std::string algorithm);
    void setSampleRateConverterQuality(int quality);
    void setDownmix(bool downmix);

    // Fills `output` (of the output format) from its start; its frame length tells how much.
    // endOfStream once the input has ended and every frame was delivered; inputRanDry when the
    // input had no data now; error with `outError` set when the input or the resampler failed.
    AVAudioConverterOutputStatus convert(AVAudioPCMBuffer& output, std::optional<foundation::Error>& outError,
                                         const AVAudioConverterInputBlock& inputBlock);

private:
    struct Impl;
    explicit AVAudioConverter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace avfoundation
