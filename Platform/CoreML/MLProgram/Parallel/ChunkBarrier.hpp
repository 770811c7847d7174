#pragma once
// The end of the first phase of a product's region (its vectors written or quantized by the
// region's first tasks, a chunk of consecutive vectors each): each chunk is marked as its task
// ends, and a tile task, numbered after every preparing one, waits for the chunks that hold its
// own vectors alone, so the tiles of the first bands start while the last chunks are still made.
// Tasks are claimed in the order of their numbers (ProductShares.hpp), so when a tile waits every
// preparing task is claimed and running on a thread that waits for nothing, the last claimed
// holding the last vectors; and no preparing task may throw, so none is skipped by a failure. The
// wait watches a chunk's mark for up to kWatchForPhase and only then sleeps in the kernel (a
// futex; the mark says a thread sleeps on it, so a chunk that ends with no tile asleep makes no
// system call; std::atomic::wait on a 32-bit word, as libstdc++ 12 has it, lost wake-ups here
// and hung the tiles): the preparing tasks are some microseconds each, and a tile that slept on
// them (libstdc++'s brief spin, a few yields) woke by a system call each way, after them by tens
// of microseconds on a busy host; a third of an eight-thread int8 layer's futex calls were those.
#include "Platform/Foundation/Futex.hpp"
#include "Platform/Foundation/Watching.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace coreml::mlprogram {

// How long a tile watches for the chunks of its vectors before it sleeps.
inline constexpr std::chrono::microseconds kWatchForPhase{200};

class ChunkBarrier {
public:
    // `vectors` in chunks of `perChunk` (at least 1), the last one maybe shorter.
    ChunkBarrier(std::size_t vectors, std::size_t perChunk)
        : vectors_(vectors), perChunk_(std::max<std::size_t>(perChunk, 1)), chunks_((vectors + perChunk_ - 1) / perChunk_),
          heap_(chunks_ > kMarksInPlace ? new std::atomic<std::uint32_t>[chunks_]() : nullptr) {}

    std::size_t chunks() const noexcept { return chunks_; }
    std::size_t perChunk() const noexcept { return perChunk_; }

    // Chunk `chunk`'s vectors are made.
    void arrive(std::size_t chunk) noexcept {
        std::atomic<std::uint32_t>& mark = markOf(chunk);
        if (mark.exchange(kEnded, std::memory_order_acq_rel) == kOpenWithSleepers) foundation::futexWakeAll(mark);
    }

    // Returns once the chunks holding vectors [first, first + count) have ended.
    void await(std::size_t first, std::size_t count) const noexcept {
        if (count == 0) return;
        const std::size_t end = std::min(chunks_, (first + count + perChunk_ - 1) / perChunk_);
        for (std::size_t chunk = first / perChunk_; chunk < end; ++chunk) {
            std::atomic<std::uint32_t>& mark = markOf(chunk);
            if (foundation::watchFor(kWatchForPhase, [&] { return mark.load(std::memory_order_acquire) == kEnded; })) continue;
            for (std::uint32_t seen = mark.load(std::memory_order_acquire); seen != kEnded;
                 seen = mark.load(std::memory_order_acquire)) {
                if (seen == kOpen && !mark.compare_exchange_strong(seen, kOpenWithSleepers, std::memory_order_acq_rel)) continue;
                foundation::futexWait(mark, kOpenWithSleepers);
            }
        }
    }
    // Once every chunk has ended.
    void await() const noexcept { await(0, vectors_); }

private:
    static constexpr std::size_t kMarksInPlace = 64;
    static constexpr std::uint32_t kOpen = 0, kOpenWithSleepers = 1, kEnded = 2;
    std::atomic<std::uint32_t>& markOf(std::size_t chunk) const noexcept { return heap_ ? heap_[chunk] : inPlace_[chunk]; }

    std::size_t vectors_, perChunk_, chunks_;
    mutable std::atomic<std::uint32_t> inPlace_[kMarksInPlace] = {};
    std::unique_ptr<std::atomic<std::uint32_t>[]> heap_;
};

}  // namespace coreml::mlprogram
