#pragma once
// Storage blocks for tensors' elements. A large block whose last owner lets go is kept, not handed
// back to the system, and serves the next request of its size class: a prediction makes the same
// intermediate sizes again and again, and a fresh multi-megabyte block from the system costs a page
// fault per page and the clearing of each. Blocks are grouped by size into classes four to each
// doubling (a block is at most a quarter larger than asked for, but see below). What is kept idle
// is capped; over the cap the large blocks (kLargeInTurn or more), then the others, go back to the
// system, of each kind those idle longest first. A recycler may instead cap what it holds, in use
// and idle together, at the most it ever had in use at once (or at the cap, if that is more): the
// blocks a prediction made then serve the next one of the same shapes, and what it holds never
// exceeds a peak the process has already had (a block asked for while that much is held sends idle
// ones back first, in the same order, unless a larger block lies idle: the smallest of those serves
// instead, held already and so costing no page faults, and what is held stays as it was: a Kokoro
// sentence spoken again at that peak soon takes nothing from the system, where it made some sixty
// of its 1,440 blocks afresh, sending as many back to be made again). Threads that take turns (each
// holding a TurnsForLargeBlocks) are served their large blocks (kLargeInTurn or more) one thread at
// a time: predictions run side by side (the windows of a long recording) then hold their largest
// intermediates one after another, not all at once; such a thread asking for one while another such
// thread holds one waits until that one hands its large blocks back, or kLongestTurnWait at most.
// Other threads are never made to wait. Safe to use from any thread; a block may outlive its
// recycler (it is then simply freed).
#include <chrono>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace coreml::mlprogram {

class StorageRecycler {
public:
    // Blocks below this size come from the heap and go back to it: it serves them cheaply.
    // Larger ones are mapped from the system each on its own, and unmapped when handed back;
    // those of kHugePagesFrom or more on huge pages where the system has them, one page fault
    // for 2 MiB instead of 512 (a fresh 4 KiB page cost 4.6 us on the development machine's
    // virtual one: a front's 48 MiB block 57 ms, on huge pages 7-8 ms; a vocoder's blocks of 3 MiB,
    // below the former threshold of 8 MiB, were most of a sentence's page faults).
    static constexpr std::size_t kSmallestKept = std::size_t{64} << 10;
    static constexpr std::size_t kHugePagesFrom = std::size_t{2} << 20;
    // Every block starts on this boundary.
    static constexpr std::size_t kAlignment = 64;

    // Blocks of this size or more are served in turn to the threads that take turns: a real-size
    // speech encoder's subsampling front makes one of 48 MiB and then two of 12 MiB a window, so
    // each window's front holds them in its turn.
    static constexpr std::size_t kLargeInTurn = std::size_t{8} << 20;
    static constexpr std::chrono::milliseconds kLongestTurnWait{1000};

    // While one lives on a thread, that thread takes turns for large blocks with the other threads
    // holding one (the workers of one long recording, say). Nests.
    class TurnsForLargeBlocks {
    public:
        TurnsForLargeBlocks();
        ~TurnsForLargeBlocks();
        TurnsForLargeBlocks(const TurnsForLargeBlocks&) = delete;
        TurnsForLargeBlocks& operator=(const TurnsForLargeBlocks&) = delete;
    };

    // Keeps at most `idleCapacity` bytes of idle blocks or, with `upToPeakInUse`, at most what
    // leaves its blocks in use and idle within the larger of that and the most bytes they ever
    // held in use at once.
    explicit StorageRecycler(std::size_t idleCapacity, bool upToPeakInUse = false);

    // The process's own recycler, which all tensor storage comes from. It holds up to its peak in
    // use, or 64 MiB if that is more (every intermediate of a real-size Conformer layer in flight
    // at once several times over): what it keeps never passes what the process has needed.
    static StorageRecycler& shared();

    // At least `bytes` bytes, aligned to kAlignment, contents unset. Throws std::bad_alloc.
    std::shared_ptr<void> acquire(std::size_t bytes);

    // A block of its own for storage that lives long (a weight's packed form): at least `bytes`
    // bytes, aligned to kAlignment, contents unset, never kept by a recycler. Below kSmallestKept
    // it comes from the heap; a larger one is mapped from the system on its own, so it is
    // resident exactly while it lives (the heap would put it in the arena of the thread that
    // asked, beside what that arena keeps for reuse) and is unmapped with its last owner.
    // Throws std::bad_alloc.
    static std::shared_ptr<void> acquireOwnBlock(std::size_t bytes);

    // Whether `storage` is a block acquire() or acquireOwnBlock() made (and so is no one else's).
    static bool madeBlock(const std::shared_ptr<const void>& storage);

    std::size_t idleBytes() const;
    std::size_t idleCapacity() const noexcept;
    // Bytes of kept-size blocks in use now, and the most in use at once so far.
    std::size_t bytesInUse() const;
    std::size_t peakBytesInUse() const;
    // Blocks of the kept sizes handed out so far, and how many of them came from the system
    // rather than from the idle ones: a run that repeats an earlier one adds only to the first.
    std::size_t blocksServed() const;
    std::size_t blocksFromSystem() const;

    // The size a request of `bytes` is served with: its class's upper bound, or `bytes` itself
    // for a block below kSmallestKept.
    static std::size_t classSize(std::size_t bytes);

private:
    struct Pool;
    struct BlockReturn;
    std::shared_ptr<Pool> pool_;
};

// Scratch elements in a block of the process's recycler, for what one computation needs while it
// runs (a product's quantized activations, say): the block goes back to the recycler when the
// array ends or grows and serves the next computation, instead of staying, as a thread's own
// buffer would, with every thread at the most it once needed. Elements unset.
template <typename T>
class RecycledArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    // Room for `count` elements at least: the ones there are kept unless it has to grow.
    void reserve(std::size_t count) {
        if (count <= capacity_) return;
        block_.reset();  // back first, so that it may serve this very request
        block_ = StorageRecycler::shared().acquire(count * sizeof(T));
        capacity_ = count;
    }
    T* data() noexcept { return static_cast<T*>(block_.get()); }
    const T* data() const noexcept { return static_cast<const T*>(block_.get()); }
    std::size_t capacity() const noexcept { return capacity_; }

private:
    std::shared_ptr<void> block_;
    std::size_t capacity_ = 0;
};

}  // namespace coreml::mlprogram
