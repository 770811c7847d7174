#include "Platform/CoreML/MLProgram/Parallel/ProductShares.hpp"

#include "Platform/Foundation/ComputePool.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

namespace coreml::mlprogram {
namespace {

// One place's run of tiles, claimed front to back by its own thread and by others that ran out.
// A cache line each, so that claims in one run do not slow another's.
struct alignas(64) PlaceRun {
    std::atomic<std::size_t> next{0};
    std::size_t end = 0;
};

// The first of `count` strips (or tiles) in place `place`'s run when they are shared among `places`.
std::size_t firstOfPlace(std::size_t place, std::size_t count, std::size_t places) { return place * count / places; }

}  // namespace

void runShareByPlace(std::size_t preparing, std::size_t strips, std::size_t bands,
                     const std::function<void(std::size_t)>& prepare, const std::function<void(std::size_t)>& tile) {
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t tiles = strips * bands, places = std::min(pool.concurrency(), tiles);
    if (places <= 1 || tiles <= 1) {
        for (std::size_t i = 0; i < preparing; ++i) prepare(i);
        for (std::size_t t = 0; t < tiles; ++t) tile(t);
        return;
    }
    // A pool of up to kPlacesOnStack threads keeps its runs on the caller's stack.
    constexpr std::size_t kPlacesOnStack = 16;
    PlaceRun onStack[kPlacesOnStack];
    const std::unique_ptr<PlaceRun[]> onHeap(places > kPlacesOnStack ? new PlaceRun[places] : nullptr);
    PlaceRun* const runs = onHeap ? onHeap.get() : onStack;
    // Whole strips a place where there are enough of them, else runs of tiles (strip-major).
    const bool byStrips = strips >= places;
    const auto firstTile = [&](std::size_t place) {
        return byStrips ? firstOfPlace(place, strips, places) * bands : firstOfPlace(place, tiles, places);
    };
    for (std::size_t p = 0; p < places; ++p) runs[p].next = firstTile(p), runs[p].end = firstTile(p + 1);
    std::atomic<std::size_t> nextPreparing{0};
    std::atomic<bool> failed{false};
    pool.run(places, [&](std::size_t) {
        // Every preparing task is claimed before any tile is: a tile that waits for them waits
        // only for threads that are running them.
        for (std::size_t i; (i = nextPreparing.fetch_add(1, std::memory_order_relaxed)) < preparing;) prepare(i);
        const std::size_t own = pool.threadPlace() % places;
        for (std::size_t k = 0; k < places; ++k) {
            PlaceRun& run = runs[(own + k) % places];
            for (std::size_t t; !failed.load(std::memory_order_relaxed) &&
                                (t = run.next.fetch_add(1, std::memory_order_relaxed)) < run.end;) {
                try {
                    tile(t);
                } catch (...) {
                    failed.store(true, std::memory_order_relaxed);
                    throw;  // the pool hands the first one to the caller
                }
            }
        }
    });
}

}  // namespace coreml::mlprogram
