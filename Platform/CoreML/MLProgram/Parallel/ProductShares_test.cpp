// Work shared out by the pool threads' places: every tile (or chunk) runs exactly once whatever
// the threads, and one that fails stops the rest and reaches the caller.
#include "Platform/CoreML/MLProgram/Parallel/ProductShares.hpp"
#include "Platform/CoreML/MLProgram/Parallel/ParallelFor.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace coreml::mlprogram {
namespace {

// The shared pool at `threads` for the test's life.
class PoolThreads {
public:
    explicit PoolThreads(std::size_t threads) { pool_.setConcurrency(threads); }
    ~PoolThreads() { pool_.setConcurrency(before_); }

private:
    foundation::ComputePool& pool_ = foundation::ComputePool::shared();
    std::size_t before_ = pool_.concurrency();
};

TEST(ProductShares, EveryPreparingTaskAndTileRunsOnce) {
    struct Case {
        std::size_t threads, preparing, strips, bands;
    };
    // One thread; more strips than threads; fewer strips than threads (runs of tiles); strips
    // that do not divide among the threads.
    for (const Case c : {Case{1, 2, 5, 3}, Case{3, 0, 7, 2}, Case{8, 4, 3, 4}, Case{8, 0, 61, 1}}) {
        const PoolThreads threads(c.threads);
        const std::size_t tiles = c.strips * c.bands;
        const auto prepared = std::make_unique<std::atomic<int>[]>(c.preparing + 1);
        const auto ran = std::make_unique<std::atomic<int>[]>(tiles);
        runShareByPlace(c.preparing, c.strips, c.bands, [&](std::size_t i) { ++prepared[i]; }, [&](std::size_t t) { ++ran[t]; });
        for (std::size_t i = 0; i < c.preparing; ++i) EXPECT_EQ(prepared[i].load(), 1) << c.threads << " threads, task " << i;
        for (std::size_t t = 0; t < tiles; ++t) EXPECT_EQ(ran[t].load(), 1) << c.threads << " threads, tile " << t;
    }
}

TEST(ProductShares, AFailingTileStopsTheRestAndReachesTheCaller) {
    for (const std::size_t threads : {1, 4}) {
        const PoolThreads pool(threads);
        std::atomic<int> ran{0};
        // Tile 0 is the caller's (place 0) and fails at once; the others take a while each.
        EXPECT_THROW(runShareByPlace(0, 1000, 1, [](std::size_t) {},
                                     [&](std::size_t t) {
                                         ++ran;
                                         if (t == 0) throw std::runtime_error("tile 0 failed");
                                         std::this_thread::sleep_for(std::chrono::microseconds(200));
                                     }),
                     std::runtime_error)
            << threads << " threads";
        EXPECT_LT(ran.load(), 100) << threads << " threads";
    }
}

TEST(ParallelFor, ChunksCoverTheRangeOnceAndAFailureReachesTheCaller) {
    for (const std::size_t threads : {1, 3, 8}) {
        const PoolThreads pool(threads);
        constexpr std::size_t kCount = 100003, kGrain = 1000;  // a last chunk shorter
        const auto seen = std::make_unique<std::atomic<int>[]>(kCount);
        std::atomic<int> misplaced{0};
        parallelFor(kCount, kGrain, [&](std::size_t begin, std::size_t end) {
            if (begin % kGrain != 0 || end - begin > kGrain || (end != kCount && end - begin != kGrain)) ++misplaced;
            for (std::size_t i = begin; i < end; ++i) ++seen[i];
        });
        EXPECT_EQ(misplaced.load(), 0) << threads << " threads";
        std::size_t once = 0;
        for (std::size_t i = 0; i < kCount; ++i) once += seen[i].load() == 1;
        EXPECT_EQ(once, kCount) << threads << " threads";
        EXPECT_THROW(parallelFor(kCount, kGrain,
                                 [&](std::size_t begin, std::size_t) {
                                     if (begin == 50 * kGrain) throw std::invalid_argument("chunk 50 failed");
                                 }),
                     std::invalid_argument)
            << threads << " threads";
    }
}

}  // namespace
}  // namespace coreml::mlprogram
