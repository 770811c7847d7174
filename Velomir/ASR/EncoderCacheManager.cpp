/*
 * Makes zero-filled arrays for an encoder's first step and looks up three arrays by name in a
 * model's outputs. makeInitialCache passes each configured shape through makeZeroedArray;
 * extractCacheArrays works apart from them, and nothing here keeps state between calls.
 */
#include "Velomir/ASR/EncoderCacheManager.hpp"

#include "Velomir/Foundation/MLMultiArrayFill.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace velomir::EncoderCacheManager {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

std::shared_ptr<MLMultiArray> makeZeroedArray(const std::vector<std::int64_t>& shape,
                                              MLMultiArrayDataType dataType) {
    auto array = MLMultiArray::make(shape, dataType);
    // make is given only a shape and a type, so the zeros come from this explicit fill.
    fill(*array, 0);
    return array;
}

InitialCache makeInitialCache(const CacheConfig& config) {
    InitialCache cache;
    cache.channelCache = makeZeroedArray(config.channelShape, MLMultiArrayDataType::float32);
    cache.timeCache = makeZeroedArray(config.timeShape, MLMultiArrayDataType::float32);
    cache.cacheLength = makeZeroedArray(config.lenShape, MLMultiArrayDataType::int32);
    return cache;
}

std::tuple<std::shared_ptr<MLMultiArray>, std::shared_ptr<MLMultiArray>,
           std::shared_ptr<MLMultiArray>>
extractCacheArrays(const coreml::MLFeatureProvider& provider, const std::string& name1,
                   const std::string& name2, const std::string& name3) {
    auto arrayNamed = [&](const std::string& name) -> std::shared_ptr<MLMultiArray> {
        // An absent feature is tested before multiArrayValue is called on it, so one missing name
        // gives null in its own slot and leaves the others intact.
        auto value = provider.featureValue(name);
        return value ? value->multiArrayValue() : nullptr;
    };
    return {arrayNamed(name1), arrayNamed(name2), arrayNamed(name3)};
}

}  // namespace velomir::EncoderCacheManager
