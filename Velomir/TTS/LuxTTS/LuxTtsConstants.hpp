#pragma once
// The LuxTTS engine's fixed values: rates, mel settings, shape buckets, solver settings and the
// limits of span-by-span continuation.
#include <array>
#include <cstdint>

namespace velomir::LuxTtsConstants {

inline constexpr int sampleRate = 24000;        // voice prompt and mel features
inline constexpr int outputSampleRate = 48000;  // synthesized audio
inline constexpr int nFFT = 1024;
inline constexpr int hopLength = 256;
inline constexpr int nMels = 100;
inline constexpr float logFloor = 1e-7f;
inline constexpr float featureScale = 0.1f;
inline constexpr int maxTokens = 256;  // prompt tokens + text tokens + one pad slot
inline constexpr int maxFrames = 1024;  // prompt frames + generated frames
inline constexpr int featureDim = 100;
inline constexpr int solverSteps = 4;
inline constexpr double timeShift = 0.5;
inline constexpr float guidanceScale = 3.0f;
inline constexpr float defaultSpeed = 1.0f;
inline constexpr float targetRms = 0.1f;
inline constexpr double maxPromptSeconds = 5.0;
inline constexpr int maxPromptSamples = 120000;
inline constexpr std::array<int, 2> vocoderBuckets{282, 555};
inline constexpr int vocoderHop = 512;
inline constexpr std::uint64_t defaultSeed = 42;
inline constexpr int maxSpanTokens = 102;
inline constexpr int minSpanTokens = 8;
inline constexpr double maxFramesPerToken = 12.0;
inline constexpr int defaultMaxRedraws = 3;
inline constexpr float speechThresholdDb = -45.0f;
inline constexpr double minPauseSeconds = 0.08;
inline constexpr std::uint64_t seedStride = 64;
inline constexpr int spanFrameBudget = 468;
inline constexpr double speechMarginSeconds = 0.03;  // the crossfade is 1440 samples at 48 kHz

}  // namespace velomir::LuxTtsConstants
