#pragma once
// The catalogue of live recognition models a caller chooses from: three end-of-utterance Parakeet
// models, three English Nemotron models, four Parakeet Unified streaming latencies and the
// Unified offline batch, each with its stable id, its name for people, its engine family, its
// model repository and the chunk setting its engine needs; createManager builds the matching
// recognizer, not yet loaded, behind the streaming protocol.
#include "Velomir/ASR/Streaming/Nemotron/NemotronChunkSize.hpp"
#include "Velomir/ASR/Streaming/StreamingChunkSize.hpp"
#include "Velomir/ASR/Streaming/StreamingEouConfig.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/UnifiedEncoderPrecision.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <memory>
#include <optional>
#include <string>

namespace velomir {

class StreamingAsrManager;

enum class StreamingModelVariant {
    parakeetEou160ms,
    parakeetEou320ms,
    parakeetEou1280ms,
    nemotron2240ms,
    nemotron1120ms,
    nemotron560ms,
    parakeetUnified2080ms,
    parakeetUnified1120ms,
    parakeetUnified320ms,
    parakeetUnified640ms,
    parakeetUnifiedOffline15s,
};

constexpr RawValueTable<StreamingModelVariant, 11> rawValueTable(StreamingModelVariant) {
    using V = StreamingModelVariant;
    return {{{{V::parakeetEou160ms, "parakeet-eou-160ms"},
              {V::parakeetEou320ms, "parakeet-eou-320ms"},
              {V::parakeetEou1280ms, "parakeet-eou-1280ms"},
              {V::nemotron2240ms, "nemotron-2240ms"},
              {V::nemotron1120ms, "nemotron-1120ms"},
              {V::nemotron560ms, "nemotron-560ms"},
              {V::parakeetUnified2080ms, "parakeet-unified-2080ms"},
              {V::parakeetUnified1120ms, "parakeet-unified-1120ms"},
              {V::parakeetUnified320ms, "parakeet-unified-320ms"},
              {V::parakeetUnified640ms, "parakeet-unified-640ms"},
              {V::parakeetUnifiedOffline15s, "parakeet-unified-offline-15s"}}}};
}

enum class StreamingEngineFamily { parakeetEou, nemotron, parakeetUnified };

constexpr RawValueTable<StreamingEngineFamily, 3> rawValueTable(StreamingEngineFamily) {
    using F = StreamingEngineFamily;
    return {{{{F::parakeetEou, "parakeet-eou"}, {F::nemotron, "nemotron"}, {F::parakeetUnified, "parakeet-unified"}}}};
}

// "Parakeet EOU 120M (160ms)", "Nemotron 0.6B (2240ms)", "Parakeet Unified 0.6B (640ms)", ...
std::string displayName(StreamingModelVariant variant);
StreamingEngineFamily engineFamily(StreamingModelVariant variant);
Repo repo(StreamingModelVariant variant);
// The chunk size of the end-of-utterance cases; none for the others.
std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant);
// The chunk size of the Nemotron cases; none for the others.
std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant);
// The geometry of the four Unified streaming cases; none for the others, the offline batch too.
std::optional<UnifiedConfig> unifiedConfig(StreamingModelVariant variant);

// A new recognizer for the case, no model loaded, with `configuration` (a plain new one, all
// compute units, when none is given): the end-of-utterance one with `endOfUtterance`'s debounce
// and features (taken as they are), the Nemotron one at its chunk size, the Unified ones with
// the `unifiedPrecision` encoder (the offline batch at 13 and 13 frames). Never fails.
std::unique_ptr<StreamingAsrManager> createManager(
    StreamingModelVariant variant, std::optional<coreml::MLModelConfiguration> configuration = std::nullopt,
    const StreamingEouConfig& endOfUtterance = {}, UnifiedEncoderPrecision unifiedPrecision = UnifiedEncoderPrecision::int8);

}  // namespace velomir
