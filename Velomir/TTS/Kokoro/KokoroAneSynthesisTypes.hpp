#pragma once
// What the Kokoro model store, synthesizer and manager share: the seven stages of the legacy
// model set, the milliseconds each stage took, and the result of one synthesis with the rule
// that joins chunk results.
#include "Velomir/Foundation/RawValues.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

enum class KokoroAneStage { albert, postAlbert, alignment, prosody, noise, vocoder, tail };

// Raw values are the case names ("postAlbert"), the labels errors carry.
constexpr RawValueTable<KokoroAneStage, 7> rawValueTable(KokoroAneStage) {
    return {{{{KokoroAneStage::albert, "albert"},
              {KokoroAneStage::postAlbert, "postAlbert"},
              {KokoroAneStage::alignment, "alignment"},
              {KokoroAneStage::prosody, "prosody"},
              {KokoroAneStage::noise, "noise"},
              {KokoroAneStage::vocoder, "vocoder"},
              {KokoroAneStage::tail, "tail"}}}};
}
// The field named after the stage in a record of one field per stage (timings, compute units).
template <typename Record>
auto& stageField(Record& record, KokoroAneStage stage) {
    switch (stage) {
    case KokoroAneStage::albert: return record.albert;
    case KokoroAneStage::postAlbert: return record.postAlbert;
    case KokoroAneStage::alignment: return record.alignment;
    case KokoroAneStage::prosody: return record.prosody;
    case KokoroAneStage::noise: return record.noise;
    case KokoroAneStage::vocoder: return record.vocoder;
    case KokoroAneStage::tail: break;
    }
    return record.tail;
}

// The compiled bundle: "KokoroAlbert.mlmodelc" ... "KokoroTail_v2.mlmodelc".
std::string_view modelFileName(KokoroAneStage stage);

struct KokoroAneStageTimings {
    double albert = 0, postAlbert = 0, alignment = 0, prosody = 0, noise = 0, vocoder = 0, tail = 0;
    double nativeSource = 0, decoder = 0, generator = 0;  // the v3 route's alone
    double& of(KokoroAneStage stage) { return stageField(*this, stage); }
    // All ten fields, added in field order.
    double total() const;
    // From the v3 pipeline's milliseconds by model key: "Albert" and every "Albert_<n>" summed,
    // every "Decoder_<n>" summed, "SourceGenerator" as the generator, the other fields under
    // their stage key ("PostAlbert", ..., "NativeSource"); an absent key counts 0.
    static KokoroAneStageTimings fromV3(const std::map<std::string, double>& timings);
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
    std::map<std::string, double> modelTimings;  // the v3 pipeline's, by model key
    bool usedFastVocoder = false;

    double durationSeconds() const;
    // Samples, ids and durations joined in order; counts and timings (per model too) summed; the first sample
    // rate (24000 for none); the fast vocoder only when every chunk used it; no normalized text
    // and no phonemes.
    static KokoroAneSynthesisResult concatenate(const std::vector<KokoroAneSynthesisResult>& chunks);
};

}  // namespace velomir
