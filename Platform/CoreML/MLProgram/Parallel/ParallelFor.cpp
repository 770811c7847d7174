/*
 * Cuts a range into chunks by grain alone, then runs them on the caller when they are few, else on
 * the compute pool; the two entry points differ only in that threshold and in how threads claim
 * chunks.
 */
#include "Platform/CoreML/MLProgram/Parallel/ParallelFor.hpp"

#include "Platform/CoreML/MLProgram/Parallel/ProductShares.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <algorithm>

namespace coreml::mlprogram {

namespace {

enum class ChunkClaims { inTurn, byPlace };

void runChunks(std::size_t count, std::size_t grain, std::size_t fewestShared, ChunkClaims claims,
               const std::function<void(std::size_t begin, std::size_t end)>& body) {
    // A grain of 0 would divide by zero below.
    grain = std::max<std::size_t>(grain, 1);
    // Rounded up: 10 items by 4 make 3 chunks, the last [8, 10); an empty range makes none, so
    // body never runs.
    const std::size_t chunks = (count + grain - 1) / grain;
    const auto chunk = [&](std::size_t index) { body(index * grain, std::min(count, (index + 1) * grain)); };
    if (chunks < std::max<std::size_t>(fewestShared, 2)) {
        for (std::size_t index = 0; index < chunks; ++index) chunk(index);
        return;
    }
    // With one band a strip, the tile number is the chunk's index.
    if (claims == ChunkClaims::byPlace) runShareByPlace(0, chunks, 1, [](std::size_t) {}, chunk);
    else foundation::ComputePool::shared().run(chunks, chunk);
}

}  // namespace

void parallelFor(std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body) {
    runChunks(count, grain, kFewestSharedChunks, ChunkClaims::byPlace, body);
}

void parallelForLargeChunks(std::size_t count, std::size_t grain,
                            const std::function<void(std::size_t begin, std::size_t end)>& body) {
    runChunks(count, grain, 2, ChunkClaims::inTurn, body);
}

}  // namespace coreml::mlprogram
