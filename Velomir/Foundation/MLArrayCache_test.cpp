/*
 * Checks reuse order, the share each key may hold, prewarming and key hashing. Apart from the one
 * check on the shared instance, each test works on caches of its own, so no counts leak from one
 * test to another.
 */
#include "Velomir/Foundation/MLArrayCache.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velomir {
namespace {

using Type = coreml::MLMultiArrayDataType;

TEST(MLArrayCache, ReturnedArraysComeBackUnchangedLastInFirstOut) {
    MLArrayCache cache;
    auto first = cache.getArray({1, 20}, Type::float32);
    // A row of 20 floats is laid out 32 apart, which shows the array came from the aligned
    // allocator.
    EXPECT_EQ(first->strides(), (coreml::MLShape{32, 1}));  // aligned
    for (std::size_t i = 0; i < first->count(); ++i) ASSERT_EQ(first->value(i), 0.0);
    first->setValue(0, 4);
    // `first` is still out, so this has to be a different array; the order checks below depend on
    // that.
    auto second = cache.getArray({1, 20}, Type::float32);
    cache.returnArray(first);
    cache.returnArray(second);
    EXPECT_EQ(cache.getArray({1, 20}, Type::float32), second);
    auto again = cache.getArray({1, 20}, Type::float32);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->value(0), 4.0);  // not cleared
    // The same shape in another type is a separate key, so this request leaves the float32 list
    // alone.
    EXPECT_NE(cache.getArray({1, 20}, Type::float16), nullptr);
    EXPECT_EQ(cache.cachedArrayCount({1, 20}, Type::float32), 0u);
}

TEST(MLArrayCache, ListsStopGrowingAtTheirShareOfTheTotal) {
    struct Case {
        int keys;
        std::size_t limit;
    };
    // One key may hold all 100; three keys get 100 / 3 = 33 each.
    for (const Case& c : {Case{1, 100}, Case{3, 33}}) {
        MLArrayCache cache;
        // Adds c.keys - 1 other keys, one array each, so that with the key tested below the map
        // holds c.keys of them.
        for (int k = 1; k < c.keys; ++k) cache.returnArray(cache.getArray({k}, Type::int32));
        const coreml::MLShape shape{1, 2};
        cache.returnArray(cache.getArray(shape, Type::float32));  // now c.keys keys
        // 120 returns exceed both limits, so the count must stop at the limit and not at the
        // number returned.
        for (int i = 0; i < 120; ++i)
            cache.returnArray(coreml::MLMultiArray::make(shape, Type::float32));
        EXPECT_EQ(cache.cachedArrayCount(shape, Type::float32), c.limit) << c.keys;
    }
}

TEST(MLArrayCache, PrewarmSpreadsTheTotalOverThePairs) {
    struct Case {
        std::size_t pairs;
        std::size_t each;
    };
    // One pair gets 5, thirty get 100 / 30 = 3, and 101 get 100 / 101 = 0.
    for (const Case& c : {Case{1, 5}, Case{30, 3}, Case{101, 0}}) {
        MLArrayCache cache;
        std::vector<std::pair<coreml::MLShape, Type>> pairs;
        // Every pair gets a different length, so no two share a key.
        for (std::size_t p = 0; p < c.pairs; ++p)
            pairs.push_back({{static_cast<std::int64_t>(p + 1)}, Type::float32});
        cache.prewarm(pairs);
        for (const auto& [shape, type] : pairs)
            ASSERT_EQ(cache.cachedArrayCount(shape, type), c.each) << c.pairs;
    }
    MLArrayCache cache;
    // Two pairs allow min(5, 50) = 5 each, and the failing one does not reduce the other's number.
    cache.prewarm({{{-1}, Type::float32}, {{4}, Type::float32}});  // a failing pair is skipped
    EXPECT_EQ(cache.cachedArrayCount({4}, Type::float32), 5u);
    cache.clear();
    EXPECT_EQ(cache.cachedArrayCount({4}, Type::float32), 0u);
}

TEST(MLArrayCache, KeysHashTheirShapeAndType) {
    MLArrayCache::CacheKeyHash hash;
    // `b` differs from `a` only in the order of dimensions and `c` only in type, so each
    // inequality tests one part of the hash.
    const MLArrayCache::CacheKey a{{2, 3}, Type::float32}, b{{3, 2}, Type::float32},
        c{{2, 3}, Type::float16};
    EXPECT_EQ(hash(a), hash(MLArrayCache::CacheKey{{2, 3}, Type::float32}));
    EXPECT_NE(hash(a), hash(b));
    EXPECT_NE(hash(a), hash(c));
    EXPECT_EQ(&MLArrayCache::shared(), &MLArrayCache::shared());
}

}  // namespace
}  // namespace velomir
