/*
 * Keeps lists of idle arrays in a map keyed by shape and type, all guarded by one mutex. Taking an
 * array pops the newest from its list or allocates a fresh one, and handing it back pushes it on
 * again if the key's share of the total allows. Allocation happens outside the lock, so a slow one
 * does not hold up other threads.
 */
#include "Velomir/Foundation/MLArrayCache.hpp"

#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include <algorithm>
#include <functional>

namespace velomir {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using coreml::MLShape;

// Each step mixes the running seed with the next value, so the order of dimensions counts: [2, 3]
// and [3, 2] take different paths. Equal keys must hash equally, so only fields that take part in
// the comparison belong here.
std::size_t MLArrayCache::CacheKeyHash::operator()(const CacheKey& key) const noexcept {
    std::size_t seed = std::hash<std::size_t>{}(key.shape.size());
    auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    for (auto dimension : key.shape) combine(std::hash<std::int64_t>{}(dimension));
    combine(std::hash<int>{}(coreml::rawValue(key.dataType)));
    return seed;
}

MLArrayCache& MLArrayCache::shared() {
    static MLArrayCache cache;
    return cache;
}

std::shared_ptr<MLMultiArray> MLArrayCache::getArray(const MLShape& shape,
                                                     MLMultiArrayDataType dataType) {
    {
        std::lock_guard lock(mutex_);
        auto found = cache_.find(CacheKey{shape, dataType});
        // A list can be empty while its key stays in the map, once its last array has been taken.
        if (found != cache_.end() && !found->second.empty()) {
            auto array = std::move(found->second.back());
            found->second.pop_back();
            return array;
        }
    }
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

void MLArrayCache::returnArray(std::shared_ptr<MLMultiArray> array) {
    if (!array) return;
    std::lock_guard lock(mutex_);
    // Keys with empty lists count too. Three keys give 100 / 3 = 33 arrays each, and more than 100
    // keys give 0, so nothing more is kept. The max avoids dividing by zero on an empty cache.
    const std::size_t limit = maxCacheSize / std::max<std::size_t>(1, cache_.size());
    auto& list = cache_[CacheKey{array->shape(), array->dataType()}];
    if (list.size() < limit) list.push_back(std::move(array));
}

void MLArrayCache::prewarm(
    const std::vector<std::pair<MLShape, MLMultiArrayDataType>>& pairs) {
    const std::size_t k = pairs.size();
    if (k == 0) return;
    // With 30 pairs each gets min(5, 100 / 30) = 3 arrays; with 101 pairs each gets none.
    const std::size_t perPair = k == 1 ? 5 : std::min<std::size_t>(5, maxCacheSize / k);
    for (const auto& [shape, dataType] : pairs) {
        std::vector<std::shared_ptr<MLMultiArray>> arrays;
        try {
            for (std::size_t i = 0; i < perPair; ++i)
                arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, dataType, true));
        } catch (const std::exception&) {
            continue;  // this pair is skipped; the others are still prewarmed
        }
        std::lock_guard lock(mutex_);
        // Replaces the list waiting under this key instead of adding to it, so a pair given twice
        // still ends with perPair arrays.
        cache_[CacheKey{shape, dataType}] = std::move(arrays);
    }
}

void MLArrayCache::clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

std::size_t MLArrayCache::cachedArrayCount(const MLShape& shape,
                                           MLMultiArrayDataType dataType) const {
    std::lock_guard lock(mutex_);
    // Uses find because operator[] would add a key and so shrink the share of the others.
    auto found = cache_.find(CacheKey{shape, dataType});
    return found == cache_.end() ? 0 : found->second.size();
}

}  // namespace velomir
