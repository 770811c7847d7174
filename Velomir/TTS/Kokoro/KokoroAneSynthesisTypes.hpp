#pragma once
// What the Kokoro model store, synthesizer and manager share: the seven stages of the legacy
// model set, the milliseconds each stage took, and the result of one synthesis with the rule
// that joins chunk results.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

enum class KokoroAneStage { albert, postAlbert, alignment, prosody, noise, vocoder, tail };

const std::vector<KokoroAneStage>& allKokoroAneStages();
// The case's name ("postAlbert"), the label errors carry.
std::string_view rawValue(KokoroAneStage stage);
// Exactly one of the seven names, case-sensitively; none otherwise.
std::optional<KokoroAneStage> kokoroAneStageFromRawValue(std::string_view text);
// The compiled bundle: "KokoroAlbert.mlmodelc" ... "KokoroTail_v2.mlmodelc".
std::string_view modelFileName(KokoroAneStage stage);

struct KokoroAneStageTimings {
    double albert = 0, postAlbert = 0, alignment = 0, prosody = 0, noise = 0, vocoder = 0, tail = 0;
    double nativeSource = 0, decoder = 0, generator = 0;  // the v3 route's alone
    double& of(KokoroAneStage stage);
    // All ten fields, added in field order.
    double total() const;
    bool operator==(const KokoroAneStageTimings&) const = default;
};

struct KokoroAneSynthesisResult {
    std::vector<float> samples;  // mono
    int sampleRate = 24000;
    int encoderTokens = 0;   // the ids given, the two boundary ids included
    long long acousticFrames = 0;  // the sum of predictedDurations
    std::vector<std::int32_t> inputIds;
    std::vector<std::int32_t> predictedDurations;  // frames per token
    std::optional<std::string> normalizedText;      // set by the manager
    std::string phonemes;                           // set by the manager
    KokoroAneStageTimings timings;
    bool usedFastVocoder = false;

    double durationSeconds() const;
    // Samples, ids and durations joined in order; counts and timings summed; the first sample
    // rate (24000 for none); the fast vocoder only when every chunk used it; no normalized text
    // and no phonemes.
    static KokoroAneSynthesisResult concatenate(const std::vector<KokoroAneSynthesisResult>& chunks);
};

}  // namespace velomir
