/*
 * Works out which model outputs carry each transformer layer's cache and position, so that the
 * same index in the resulting lists means the same layer. The discover path groups a model's
 * outputs by shape, orders them by the numbers in their names and throws a DiscoveryError when the
 * counts or the flow outputs don't fit. The ane path writes fixed names and looks at no model.
 * Names without a usable number get the largest sort key and so end up last.
 */
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"

#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/NumbersInText.hpp"

#include <algorithm>
#include <limits>

namespace velomir {

namespace {

using Shape = std::vector<std::int64_t>;
constexpr auto noNumber = std::numeric_limits<std::int64_t>::max();

// The layer of "new_cache_<n>_...": (n − 1) / 2, truncated toward zero.
std::int64_t cacheLayer(const std::string& name) {
    constexpr std::string_view prefix = "new_cache_";
    if (!name.starts_with(prefix)) return noNumber;
    // The number has to be closed by a second underscore: "new_cache_5_x" yields "5", while
    // "new_cache_5" counts as having no layer.
    const auto separator = name.find('_', prefix.size());
    if (separator == std::string::npos) return noNumber;
    const auto number = parseDecimalInteger(std::string_view(name).substr(prefix.size(), separator - prefix.size()));
    // The smallest 64-bit value is turned away because the subtraction below would overflow on it.
    if (!number || *number == std::numeric_limits<std::int64_t>::min()) return noNumber;
    // Numbers 1 and 2 give layer 0, 3 and 4 give layer 1; 0 also gives layer 0, since -1 / 2
    // truncates to 0.
    return (*number - 1) / 2;
}

void sortByKey(std::vector<std::string>& names, std::int64_t (*key)(const std::string&)) {
    std::sort(names.begin(), names.end(), [key](const std::string& a, const std::string& b) {
        const auto keyA = key(a), keyB = key(b);
        // Equal keys fall back to the names themselves, so the result doesn't depend on the order
        // in which the outputs were listed.
        return keyA != keyB ? keyA < keyB : a < b;
    });
}

std::int64_t positionNumber(const std::string& name) { return trailingNumber(name).value_or(noNumber); }

std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::shapeMismatch(const std::string& modelName,
                                                                                   int expectedLayers,
                                                                                   int actualCaches) {
    return {Case::shapeMismatch, "PocketTTS layer-key discovery on " + modelName + ": expected " +
                                     std::to_string(expectedLayers) + " cache outputs, found " +
                                     std::to_string(actualCaches)};
}

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::positionMismatch(const std::string& modelName,
                                                                                      int cacheCount,
                                                                                      int positionCount) {
    return {Case::positionMismatch, "PocketTTS layer-key discovery on " + modelName + ": " +
                                        std::to_string(cacheCount) + " cache outputs but " +
                                        std::to_string(positionCount) + " position outputs"};
}

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::missingFlowLMOutputs(
    const std::string& modelName, bool hasTransformer, bool hasEos) {
    return {Case::missingFlowLMOutputs, "PocketTTS " + modelName + " missing flowlm outputs (transformer=" +
                                            flag(hasTransformer) + ", eos=" + flag(hasEos) + ")"};
}

PocketTtsLayerKeys PocketTtsLayerKeys::discover(const coreml::MLModelDescription& model, bool needsFlowOutputs,
                                                int expectedLayerCount, const std::string& modelName) {
    const Shape cacheShape{2, 1, 512, 16, 64}, positionShape{1}, transformerShape{1, 1, 1024}, eosShape{1, 1, 1};
    PocketTtsLayerKeys keys;
    for (const auto& [name, feature] : model.outputDescriptionsByName) {
        // An output without a multi-array constraint has no shape to compare.
        if (!feature.multiArrayConstraint) continue;
        const Shape& shape = feature.multiArrayConstraint->shape;
        // Shapes are compared whole, rank included, so a position [1] is not mistaken for the
        // logit [1, 1, 1], though both hold one element.
        if (shape == cacheShape) keys.cacheKeys.push_back(name);
        else if (shape == positionShape) keys.positionKeys.push_back(name);
        else if (shape == transformerShape) keys.transformerOut = name;
        else if (shape == eosShape) keys.eosLogit = name;
    }
    sortByKey(keys.cacheKeys, cacheLayer);
    sortByKey(keys.positionKeys, positionNumber);
    const auto caches = static_cast<int>(keys.cacheKeys.size());
    // The caches are checked first. Past this line their count equals expectedLayerCount, which is
    // why the position error below can report that value as the cache count.
    if (caches != expectedLayerCount) throw DiscoveryError::shapeMismatch(modelName, expectedLayerCount, caches);
    const auto positions = static_cast<int>(keys.positionKeys.size());
    if (positions != expectedLayerCount)
        throw DiscoveryError::positionMismatch(modelName, expectedLayerCount, positions);
    // A model may have outputs of these shapes even when the caller doesn't want them; clearing
    // both keeps the result free of them.
    if (!needsFlowOutputs) {
        keys.transformerOut.reset();
        keys.eosLogit.reset();
    } else if (!keys.transformerOut || !keys.eosLogit) {
        throw DiscoveryError::missingFlowLMOutputs(modelName, keys.transformerOut.has_value(), keys.eosLogit.has_value());
    }
    return keys;
}

PocketTtsLayerKeys PocketTtsLayerKeys::ane(int layerCount, bool flowOutputs) {
    PocketTtsLayerKeys keys;
    // Engages the optional even for zero layers, so its presence marks separate key and value
    // caches; discover leaves it unset.
    keys.vCacheKeys.emplace();
    for (int layer = 0; layer < layerCount; ++layer) {
        keys.cacheKeys.push_back("new_k_cache" + std::to_string(layer));
        keys.vCacheKeys->push_back("new_v_cache" + std::to_string(layer));
        keys.positionKeys.push_back("new_position" + std::to_string(layer));
    }
    if (flowOutputs) {
        keys.transformerOut = "transformer_out";
        keys.eosLogit = "is_eos";
    }
    return keys;
}

}  // namespace velomir
