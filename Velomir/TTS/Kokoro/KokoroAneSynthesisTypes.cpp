#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"

#include <array>

namespace velomir {

namespace {

struct StageRow {
    std::string_view name, file;
};
constexpr std::array<StageRow, 7> kStages{{
    {"albert", "KokoroAlbert.mlmodelc"},
    {"postAlbert", "KokoroPostAlbert.mlmodelc"},
    {"alignment", "KokoroAlignment.mlmodelc"},
    {"prosody", "KokoroProsody_v2.mlmodelc"},
    {"noise", "KokoroNoise_v2.mlmodelc"},
    {"vocoder", "KokoroVocoder.mlmodelc"},
    {"tail", "KokoroTail_v2.mlmodelc"},
}};

}  // namespace

const std::vector<KokoroAneStage>& allKokoroAneStages() {
    static const std::vector<KokoroAneStage> all{KokoroAneStage::albert,  KokoroAneStage::postAlbert,
                                                 KokoroAneStage::alignment, KokoroAneStage::prosody,
                                                 KokoroAneStage::noise,   KokoroAneStage::vocoder,
                                                 KokoroAneStage::tail};
    return all;
}

std::string_view rawValue(KokoroAneStage stage) { return kStages[std::size_t(stage)].name; }

std::optional<KokoroAneStage> kokoroAneStageFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kStages.size(); ++i)
        if (kStages[i].name == text) return KokoroAneStage(i);
    return std::nullopt;
}

std::string_view modelFileName(KokoroAneStage stage) { return kStages[std::size_t(stage)].file; }

double& KokoroAneStageTimings::of(KokoroAneStage stage) {
    switch (stage) {
    case KokoroAneStage::albert: return albert;
    case KokoroAneStage::postAlbert: return postAlbert;
    case KokoroAneStage::alignment: return alignment;
    case KokoroAneStage::prosody: return prosody;
    case KokoroAneStage::noise: return noise;
    case KokoroAneStage::vocoder: return vocoder;
    case KokoroAneStage::tail: break;
    }
    return tail;
}

double KokoroAneStageTimings::total() const {
    return albert + postAlbert + alignment + prosody + noise + vocoder + tail + nativeSource + decoder + generator;
}

double KokoroAneSynthesisResult::durationSeconds() const {
    return sampleRate == 0 ? 0 : double(samples.size()) / double(sampleRate);
}

KokoroAneSynthesisResult KokoroAneSynthesisResult::concatenate(const std::vector<KokoroAneSynthesisResult>& chunks) {
    KokoroAneSynthesisResult joined;
    joined.sampleRate = chunks.empty() ? 24000 : chunks.front().sampleRate;
    joined.usedFastVocoder = !chunks.empty();
    for (const auto& chunk : chunks) {
        joined.samples.insert(joined.samples.end(), chunk.samples.begin(), chunk.samples.end());
        joined.inputIds.insert(joined.inputIds.end(), chunk.inputIds.begin(), chunk.inputIds.end());
        joined.predictedDurations.insert(joined.predictedDurations.end(), chunk.predictedDurations.begin(),
                                         chunk.predictedDurations.end());
        joined.encoderTokens += chunk.encoderTokens;
        joined.acousticFrames += chunk.acousticFrames;
        auto& t = joined.timings;
        const auto& c = chunk.timings;
        t.albert += c.albert, t.postAlbert += c.postAlbert, t.alignment += c.alignment, t.prosody += c.prosody;
        t.noise += c.noise, t.vocoder += c.vocoder, t.tail += c.tail, t.nativeSource += c.nativeSource;
        t.decoder += c.decoder, t.generator += c.generator;
        joined.usedFastVocoder = joined.usedFastVocoder && chunk.usedFastVocoder;
    }
    return joined;
}

}  // namespace velomir
