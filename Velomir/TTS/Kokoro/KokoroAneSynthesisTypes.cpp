#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"

#include "Velomir/ModelHub/SynthesisModelNames.hpp"

namespace velomir {

std::string_view modelFileName(KokoroAneStage stage) {
    namespace Names = ModelNames::KokoroAne;
    switch (stage) {
    case KokoroAneStage::albert: return Names::albertFile;
    case KokoroAneStage::postAlbert: return Names::postAlbertFile;
    case KokoroAneStage::alignment: return Names::alignmentFile;
    case KokoroAneStage::prosody: return Names::prosodyFile;
    case KokoroAneStage::noise: return Names::noiseFile;
    case KokoroAneStage::vocoder: return Names::vocoderFile;
    case KokoroAneStage::tail: break;
    }
    return Names::tailFile;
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
