#pragma once
// The output names of the conditioning and flow-LM step models: per transformer layer, in layer
// order, the new cache (and value cache) and the new position; for the flow-LM step also the
// transformer output and the end-of-speech logit. Fixed for the Neural Engine models, found from
// the output descriptions for the others.
#include "Platform/CoreML/MLModelDescription.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

struct PocketTtsLayerKeys {
    class DiscoveryError : public std::runtime_error {
    public:
        enum class Case { shapeMismatch, positionMismatch, missingFlowLMOutputs };
        static DiscoveryError shapeMismatch(const std::string& modelName, int expectedLayers, int actualCaches);
        static DiscoveryError positionMismatch(const std::string& modelName, int cacheCount, int positionCount);
        static DiscoveryError missingFlowLMOutputs(const std::string& modelName, bool hasTransformer, bool hasEos);
        Case errorCase() const noexcept { return case_; }

    private:
        DiscoveryError(Case errorCase, const std::string& description)
            : std::runtime_error(description), case_(errorCase) {}
        Case case_;
    };

    // Sorts the outputs by shape: [2, 1, 512, 16, 64] caches, [1] positions, [1, 1, 1024] the
    // transformer output, [1, 1, 1] the end-of-speech logit. Caches are ordered by the layer of
    // their "new_cache_<n>_" names, positions by their trailing numbers.
    static PocketTtsLayerKeys discover(const coreml::MLModelDescription& model, bool needsFlowOutputs,
                                       int expectedLayerCount, const std::string& modelName);
    // "new_k_cache<i>", "new_v_cache<i>", "new_position<i>", and "transformer_out", "is_eos".
    static PocketTtsLayerKeys ane(int layerCount, bool flowOutputs);

    std::vector<std::string> cacheKeys;
    std::optional<std::vector<std::string>> vCacheKeys;
    std::vector<std::string> positionKeys;
    std::optional<std::string> transformerOut;
    std::optional<std::string> eosLogit;
    bool operator==(const PocketTtsLayerKeys&) const = default;
};

}  // namespace velomir
