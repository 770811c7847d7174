#pragma once
// The zero-filled cache arrays a cache-aware streaming encoder starts from, and reading the
// updated caches back out of its outputs.
#include "Platform/CoreML/MLMultiArrayDataType.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLMultiArray;
}  // namespace coreml

namespace velomir::EncoderCacheManager {

struct CacheConfig {
    std::vector<std::int64_t> channelShape;
    std::vector<std::int64_t> timeShape;
    std::vector<std::int64_t> lenShape;
};

struct InitialCache {
    std::shared_ptr<coreml::MLMultiArray> channelCache;  // Float32
    std::shared_ptr<coreml::MLMultiArray> timeCache;     // Float32
    std::shared_ptr<coreml::MLMultiArray> cacheLength;   // Int32
};

// Throws the creation error.
std::shared_ptr<coreml::MLMultiArray> makeZeroedArray(const std::vector<std::int64_t>& shape,
                                                      coreml::MLMultiArrayDataType dataType);
InitialCache makeInitialCache(const CacheConfig& config);

// Each named feature's multi-array, or null when absent or not a multi-array.
std::tuple<std::shared_ptr<coreml::MLMultiArray>, std::shared_ptr<coreml::MLMultiArray>,
           std::shared_ptr<coreml::MLMultiArray>>
extractCacheArrays(const coreml::MLFeatureProvider& provider, const std::string& name1,
                   const std::string& name2, const std::string& name3);

}  // namespace velomir::EncoderCacheManager
