#pragma once
// The Chatterbox engines' side of the package's float array conversions: the same readers in
// the engines' error (ChatterboxError::processingFailed).
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLMultiArray;
class MLState;
}  // namespace coreml

namespace velomir {

struct LayerCacheLayout;

// readFloats, its layout failures as processingFailed.
std::vector<float> readChatterboxFloats(const coreml::MLMultiArray& array);
// loadLayerCaches, its size and type failures as processingFailed.
void loadChatterboxLayerCaches(coreml::MLState& state, const LayerCacheLayout& layout, std::span<const float> keys,
                               std::span<const float> values);
// requireValues, as processingFailed.
void requireChatterboxValues(std::span<const float> values, std::size_t count, const std::string& what);

}  // namespace velomir
