#pragma once
// A process-wide cache of model input arrays keyed by shape and data type, so per-call inputs are
// not allocated on every model call. Arrays come back as they were left (not cleared); an array
// taken belongs to its taker until it is handed back. Calls are serialized by the cache's lock.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velomir {

class MLArrayCache {
public:
    struct CacheKey {
        coreml::MLShape shape;
        coreml::MLMultiArrayDataType dataType;
        bool operator==(const CacheKey&) const = default;
    };
    struct CacheKeyHash {
        std::size_t operator()(const CacheKey& key) const noexcept;
    };

    static constexpr std::size_t maxCacheSize = 100;

    static MLArrayCache& shared();

    // A cached array of that shape and type (last returned first), else a new zero-cleared
    // aligned one. Throws ANEMemoryUtils::ANEMemoryError when it cannot be made.
    std::shared_ptr<coreml::MLMultiArray> getArray(const coreml::MLShape& shape,
                                                   coreml::MLMultiArrayDataType dataType);
    // Keeps the array for reuse while its key holds fewer than 100 / (number of keys) arrays.
    void returnArray(std::shared_ptr<coreml::MLMultiArray> array);
    // Fills the cache ahead of use: up to 5 arrays per pair, 100 in all; never fails.
    void prewarm(
        const std::vector<std::pair<coreml::MLShape, coreml::MLMultiArrayDataType>>& pairs);
    void clear();

    // How many arrays wait under a key (for diagnostics).
    std::size_t cachedArrayCount(const coreml::MLShape& shape,
                                 coreml::MLMultiArrayDataType dataType) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<CacheKey, std::vector<std::shared_ptr<coreml::MLMultiArray>>, CacheKeyHash>
        cache_;
};

}  // namespace velomir
