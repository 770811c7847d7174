/*
 * Gives each stage its bundle name and does the arithmetic on synthesis results: totalling times,
 * sorting the v3 pipeline's times into the shared record and joining chunks into one result. The
 * functions keep no state and leave their arguments unchanged. total, fromV3 and concatenate each
 * spell out the timing fields by hand, so a new field has to be added in all three.
 */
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
    // Leaves the switch for the return below, which gives the function a value on every path.
    // There is no default, so compilers that check enum switches can point out a forgotten stage.
    case KokoroAneStage::tail: break;
    }
    return Names::tailFile;
}

double KokoroAneStageTimings::total() const {
    return albert + postAlbert + alignment + prosody + noise + vocoder + tail + nativeSource + decoder + generator;
}

KokoroAneStageTimings KokoroAneStageTimings::fromV3(const std::map<std::string, double>& timings) {
    KokoroAneStageTimings result;
    for (const auto& [key, milliseconds] : timings) {
        // rfind with position 0 is a prefix test. "Albert" at 5 ms and "Albert_128" at 7 ms give
        // 12, while "PostAlbert" does not match here. The single keys can be assigned because a
        // map holds each key once. Unknown keys are skipped, so total() may be less than the sum
        // of the map.
        if (key == "Albert" || key.rfind("Albert_", 0) == 0) result.albert += milliseconds;
        else if (key.rfind("Decoder_", 0) == 0) result.decoder += milliseconds;
        else if (key == "PostAlbert") result.postAlbert = milliseconds;
        else if (key == "Alignment") result.alignment = milliseconds;
        else if (key == "Prosody") result.prosody = milliseconds;
        else if (key == "Noise") result.noise = milliseconds;
        else if (key == "Vocoder") result.vocoder = milliseconds;
        else if (key == "Tail") result.tail = milliseconds;
        else if (key == "NativeSource") result.nativeSource = milliseconds;
        else if (key == "SourceGenerator") result.generator = milliseconds;
    }
    return result;
}

double KokoroAneSynthesisResult::durationSeconds() const {
    // A rate of 0 gives 0 instead of a division by zero; 48000 samples at 24000 give 2 seconds.
    return sampleRate == 0 ? 0 : double(samples.size()) / double(sampleRate);
}

KokoroAneSynthesisResult KokoroAneSynthesisResult::concatenate(const std::vector<KokoroAneSynthesisResult>& chunks) {
    KokoroAneSynthesisResult joined;
    // Samples are joined without resampling, so the chunks are expected to share the first one's
    // rate.
    joined.sampleRate = chunks.empty() ? 24000 : chunks.front().sampleRate;
    // Starts true for a non-empty list so that the loop can narrow it with "and"; an empty list
    // stays false.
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
        // operator[] starts an absent key at 0, so a model that ran in only some of the chunks is
        // kept.
        for (const auto& [key, milliseconds] : chunk.modelTimings) joined.modelTimings[key] += milliseconds;
        joined.usedFastVocoder = joined.usedFastVocoder && chunk.usedFastVocoder;
    }
    return joined;
}

}  // namespace velomir
