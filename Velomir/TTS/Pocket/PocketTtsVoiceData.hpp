#pragma once
// A Pocket voice: a cloned voice's conditioning rows, or a pack voice's precomputed key/value
// cache (read from its "<voice>.safetensors").
#include <cstdint>
#include <optional>
#include <vector>

namespace velomir {

struct PocketTtsVoiceCacheSnapshot {
    struct LayerCache {
        std::vector<float> cache;  // the layer's keys and values as stored
        std::int64_t offset = 0;   // positions the voice fills in the layer
        bool operator==(const LayerCache&) const = default;
    };
    std::vector<LayerCache> layers;  // in layer order from 0
    std::int64_t cacheSeqLen = 0;    // the cache's sequence capacity
    bool operator==(const PocketTtsVoiceCacheSnapshot&) const = default;
};

struct PocketTtsVoiceData {
    std::vector<float> audioPrompt;  // promptLength rows of 1024 values; empty for a pack voice
    std::int64_t promptLength = 0;
    std::optional<PocketTtsVoiceCacheSnapshot> cacheSnapshot;  // present for a pack voice
    bool operator==(const PocketTtsVoiceData&) const = default;
};

}  // namespace velomir
