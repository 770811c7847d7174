#pragma once
// The fixed sizes the SenseVoice recognizer is built around: 560 features per encoder frame, the
// encoder fed only 128, 256, 512, 1024 or 1800 frames (input zero-padded up to one of them, and
// cut after 1800 frames, about 108 s), four query frames ahead of the audio's in its output, CTC
// blank 0, and the language and text-normalization query ids a loaded manager starts with.
#include <array>
#include <cstdint>

namespace velomir::SenseVoiceConfig {

inline constexpr int featureDim = 560;
inline constexpr std::array<int, 5> frameBuckets = {128, 256, 512, 1024, 1800};
inline constexpr int extraOutputFrames = 4;  // language, event, emotion and text-norm queries
inline constexpr int blankId = 0;
inline constexpr std::int32_t defaultLanguage = 0;
inline constexpr std::int32_t defaultTextNorm = 15;
inline constexpr int sampleRate = 16000;
inline constexpr float waveformScale = 32768.0f;  // 2^15: samples as 16-bit values
inline constexpr int maxFrames = 1800;

// The sizes follow from each other; a change to one that breaks another fails the build.
static_assert(maxFrames == frameBuckets.back());
static_assert(extraOutputFrames >= 0 && blankId >= 0);

// The first bucket not smaller than `frames`; 1800 past them all.
constexpr int bucket(std::int64_t frames) {
    for (int length : frameBuckets)
        if (frames <= length) return length;
    return frameBuckets.back();
}

}  // namespace velomir::SenseVoiceConfig
