// A tile waits for every chunk that holds some of its vectors and for no other: chunk boundaries
// that cut a tile's vectors, the short last chunk, and more chunks than are marked in place.
#include "Platform/CoreML/MLProgram/Parallel/ChunkBarrier.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace coreml::mlprogram {
namespace {

// Whether `done` comes true within `within`.
bool becomes(const std::atomic<bool>& done, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return done;
}

TEST(ChunkBarrier, ATileWaitsForTheChunksOfItsOwnVectorsAlone) {
    struct Case {
        const char* name;
        std::size_t vectors, perChunk, first, count;
        std::size_t firstNeeded, endNeeded;  // the chunks holding them
    };
    const Case cases[] = {
        {"vectors inside one chunk", 10, 3, 3, 3, 1, 2},
        {"vectors across two chunks", 10, 3, 4, 3, 1, 3},
        {"the short last chunk", 10, 3, 8, 2, 2, 4},
        {"chunks past those marked in place", 200, 2, 150, 3, 75, 77},
        {"every vector", 7, 2, 0, 7, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The chunks it needs are enough.
            ChunkBarrier barrier(c.vectors, c.perChunk);
            for (std::size_t chunk = c.firstNeeded; chunk < c.endNeeded; ++chunk) barrier.arrive(chunk);
            std::atomic<bool> done{false};
            std::thread tile([&] { barrier.await(c.first, c.count), done = true; });
            const bool returned = becomes(done, std::chrono::seconds(5));
            EXPECT_TRUE(returned) << "waits for a chunk it does not need";
            for (std::size_t chunk = 0; !returned && chunk < barrier.chunks(); ++chunk) barrier.arrive(chunk);
            tile.join();
        }
        // Each of them is waited for.
        for (std::size_t held = c.firstNeeded; held < c.endNeeded; ++held) {
            ChunkBarrier barrier(c.vectors, c.perChunk);
            for (std::size_t chunk = 0; chunk < barrier.chunks(); ++chunk)
                if (chunk != held) barrier.arrive(chunk);
            std::atomic<bool> done{false};
            std::thread tile([&] { barrier.await(c.first, c.count), done = true; });
            EXPECT_FALSE(becomes(done, std::chrono::milliseconds(5))) << "returned before chunk " << held;
            barrier.arrive(held);
            tile.join();
            EXPECT_TRUE(done.load());
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
