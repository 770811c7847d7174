/*
 * Maps each streaming model variant to its name, engine family, model repository and manager.
 * Three lookups, one for each kind of streaming configuration, carry the decision: each returns a
 * value for its own variants and nothing for the others. The remaining functions ask them in turn
 * and treat a variant that none of them knows as the offline unified model. A new variant
 * therefore needs a case in its lookup, or it silently becomes that offline model.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/StreamingModelVariant.hpp"

#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingEouModels.hpp"
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"

namespace velomir {

using V = StreamingModelVariant;

std::string displayName(StreamingModelVariant variant) {
    if (const auto size = eouChunkSize(variant))
        return "Parakeet EOU 120M (" + std::string(rawValue(*size)) + ")";
    if (const auto size = nemotronChunkSize(variant)) return "Nemotron 0.6B (" + std::to_string(rawValue(*size)) + "ms)";
    if (const auto config = unifiedConfig(variant))
        return "Parakeet Unified 0.6B (" + std::to_string(config->latencyMs()) + "ms)";
    return "Parakeet Unified 0.6B (offline 15s batch)";
}

StreamingEngineFamily engineFamily(StreamingModelVariant variant) {
    if (eouChunkSize(variant)) return StreamingEngineFamily::parakeetEou;
    if (nemotronChunkSize(variant)) return StreamingEngineFamily::nemotron;
    // Covers both the streaming unified variants and the offline one, so unifiedConfig need not be
    // asked.
    return StreamingEngineFamily::parakeetUnified;
}

Repo repo(StreamingModelVariant variant) {
    if (const auto size = eouChunkSize(variant)) return StreamingEouModels::repo(*size);
    // This is the overload for a Nemotron chunk size, not a recursive call.
    if (const auto size = nemotronChunkSize(variant)) return repo(*size);
    return Repo::parakeetUnified;
}

std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant) {
    switch (variant) {
    case V::parakeetEou160ms: return StreamingChunkSize::ms160;
    case V::parakeetEou320ms: return StreamingChunkSize::ms320;
    case V::parakeetEou1280ms: return StreamingChunkSize::ms1280;
    default: return std::nullopt;
    }
}

std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant) {
    switch (variant) {
    case V::nemotron2240ms: return NemotronChunkSize::ms2240;
    case V::nemotron1120ms: return NemotronChunkSize::ms1120;
    case V::nemotron560ms: return NemotronChunkSize::ms560;
    default: return std::nullopt;
    }
}

// The two numbers add up to the variant's latency in steps of 80 ms: 13 + 13 = 26 steps are 2080
// ms, and 7 + 1 = 8 steps are 640 ms. The offline variant gets nothing here, which is how
// displayName and createManager tell it apart.
std::optional<UnifiedConfig> unifiedConfig(StreamingModelVariant variant) {
    switch (variant) {
    case V::parakeetUnified2080ms: return UnifiedConfig::standard(13, 13);
    case V::parakeetUnified1120ms: return UnifiedConfig::standard(7, 7);
    case V::parakeetUnified320ms: return UnifiedConfig::standard(2, 2);
    case V::parakeetUnified640ms: return UnifiedConfig::standard(7, 1);
    default: return std::nullopt;
    }
}

// Without a configuration, a default one is used. The end-of-utterance settings reach only the EOU
// manager, and the precision only the two unified ones; for other variants they are ignored.
std::unique_ptr<StreamingAsrManager> createManager(StreamingModelVariant variant,
                                                   std::optional<coreml::MLModelConfiguration> configuration,
                                                   const StreamingEouConfig& endOfUtterance,
                                                   UnifiedEncoderPrecision unifiedPrecision) {
    const auto given = configuration.value_or(coreml::MLModelConfiguration{});
    if (const auto size = eouChunkSize(variant))
        return std::make_unique<StreamingEouAsrManager>(given, *size, endOfUtterance.eouDebounceMs,
                                                        endOfUtterance.debugFeatures);
    if (const auto size = nemotronChunkSize(variant)) return std::make_unique<StreamingNemotronAsrManager>(given, *size);
    if (const auto config = unifiedConfig(variant))
        return std::make_unique<StreamingUnifiedAsrManager>(given, *config, unifiedPrecision);
    // The offline manager gets the same 13 and 13 as the 2080 ms streaming variant.
    return std::make_unique<UnifiedAsrManager>(given, UnifiedConfig::standard(13, 13), unifiedPrecision);
}

}  // namespace velomir
