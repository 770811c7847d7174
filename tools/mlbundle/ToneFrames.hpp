#pragma once
// The scripted front end of the offline recognizer sets that take 560 features per 60 ms frame
// (Paraformer, SenseVoice): a preprocessor whose feature r of a frame of 960 samples is the
// frame's energy at r cycles per frame, and audio that sounds one such tone in a frame per word.
//   "waveform" [1, N ≥ 960] fp32 (samples × 32768) -> "features" [1, N / 960, 560]: feature r
//   (firstTone ≤ r < tones) the energy (0.25 for a whole-frame tone of amplitude 0.5), the rest
//   zeros.
#include "tools/mlbundle/BundleBuilder.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

inline constexpr std::int64_t kToneFrameSamples = 960;

struct ToneFramePreprocessor {
    std::string opset = "ios17";
    std::int64_t firstTone = 0;   // the lowest feature a tone may sound
    std::int64_t tones = 0;       // features firstTone .. tones - 1 follow the tones
    std::string featuresName = "features";
};

// Writes the preprocessor as the bundle `bundle`.
void writeToneFramePreprocessor(const std::filesystem::path& bundle, const ToneFramePreprocessor& layout);

struct ToneFrameWord {
    std::int64_t frame;  // 60 ms frames from the clip's start
    std::int64_t tone;   // firstTone .. tones - 1
};
// `sampleCount` samples of silence with each word's frame toned (words past the end left out);
// std::invalid_argument for a tone outside [firstTone, tones).
std::vector<float> toneFrameAudio(const std::vector<ToneFrameWord>& words, std::size_t sampleCount,
                                  std::int64_t firstTone, std::int64_t tones);

}  // namespace mlbundle
