#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kClassesPerDoubling = 4;

// A block of a kept size is mapped from the system on its own and unmapped when handed back, so
// what the recycler lets go leaves the process (the heap would keep it for its own reuse, beside
// the recycler's idle blocks, the more so with an arena for each thread); smaller ones come from
// the heap. Mappings start on a page, past kAlignment; those of kHugePagesFrom or more on a huge
// page (mapped a huge page longer, the part before the boundary and after the block unmapped),
// so that the system can back the whole of every huge page inside them.
void* allocateBlock(std::size_t bytes) {
    if (bytes < StorageRecycler::kSmallestKept) return ::operator new(bytes, std::align_val_t{StorageRecycler::kAlignment});
    // The system maps whole pages: the block's own end, where the rest is cut off, is a page's.
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t pages = (bytes + page - 1) / page * page;
    const bool huge = bytes >= StorageRecycler::kHugePagesFrom;
    const std::size_t mapped = huge ? pages + StorageRecycler::kHugePagesFrom : pages;
    void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    if (!huge) return mapping;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + StorageRecycler::kHugePagesFrom - 1) & ~std::uintptr_t(StorageRecycler::kHugePagesFrom - 1);
    if (aligned > start) ::munmap(mapping, aligned - start);
    if (const std::size_t after = start + mapped - (aligned + pages); after > 0) ::munmap(reinterpret_cast<void*>(aligned + pages), after);
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void freeBlock(void* block, std::size_t bytes) noexcept {
    if (bytes < StorageRecycler::kSmallestKept)
        ::operator delete(block, std::align_val_t{StorageRecycler::kAlignment});
    else
        ::munmap(block, bytes);
}

struct HandedBack {
    void* block;
    std::size_t size;
};

thread_local unsigned turnsTaken = 0;  // TurnsForLargeBlocks living on this thread

}  // namespace

StorageRecycler::TurnsForLargeBlocks::TurnsForLargeBlocks() { ++turnsTaken; }
StorageRecycler::TurnsForLargeBlocks::~TurnsForLargeBlocks() { --turnsTaken; }

struct StorageRecycler::Pool {
    Pool(std::size_t capacity, bool upToPeakInUse) : capacity(capacity), upToPeakInUse(upToPeakInUse) {}
    ~Pool() {
        for (auto& [size, blocks] : idleBySize)
            for (const auto& idle : blocks) freeBlock(idle.block, size);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // A block of at least `size` bytes (a class size) for a new owner, and its own size: the idle
    // one of that class freed last; else, where a fresh one would push idle blocks out to keep
    // within the limit, the smallest idle one of a larger class (held already, it costs no page
    // faults, and what is held stays as it was, so the peak in use cannot pass what was held
    // before); else a fresh one from the system, making room for it by handing back the blocks idle
    // longest (the system's part outside the lock). A large block for a thread that takes turns
    // waits for its turn first (`inTurn`: it ends when the block comes back).
    std::pair<void*, std::size_t> take(std::size_t size, bool inTurn) {
        std::vector<HandedBack> surplus;
        {
            std::unique_lock lock(mutex);
            if (inTurn) {
                const auto me = std::this_thread::get_id();
                largeTurnEnded.wait_for(lock, StorageRecycler::kLongestTurnWait,
                                        [&] { return largeInUse == 0 || largeHolder == me; });
                ++largeInUse;
                largeHolder = me;
            }
            ++served;
            inUse += size;
            peakInUse = std::max(peakInUse, inUse);
            const auto reuse = [&](std::map<std::size_t, std::deque<Idle>>::iterator found) {
                void* block = found->second.back().block;
                const std::size_t held = found->first;
                found->second.pop_back();
                idle -= held;
                inUse += held - size;
                peakInUse = std::max(peakInUse, inUse);
                return std::pair{block, held};
            };
            auto found = idleBySize.find(size);
            if (found != idleBySize.end() && !found->second.empty()) return reuse(found);
            if (idle > limit())
                for (auto larger = idleBySize.upper_bound(size); larger != idleBySize.end(); ++larger)
                    if (!larger->second.empty()) return reuse(larger);
            ++fromSystem;
            dropOldestOverLimit(surplus);
        }
        for (const auto& extra : surplus) freeBlock(extra.block, extra.size);
        try {
            return {allocateBlock(size), size};
        } catch (...) {
            const std::lock_guard lock(mutex);
            inUse -= size;
            if (inTurn) endLargeBlock();
            throw;
        }
    }

    // A large block in turn handed back; the last one of a turn lets the next thread have its
    // turn. Under the lock.
    void endLargeBlock() {
        if (--largeInUse > 0) return;
        largeHolder = {};
        largeTurnEnded.notify_all();
    }

    // The most bytes kept idle while `inUse` are in use: the capacity or, up to the peak, what
    // leaves the blocks in use and idle together within the larger of the capacity and the peak
    // in use (idle blocks of other sizes than those now asked for would otherwise lie beside them).
    std::size_t limit() const { return upToPeakInUse ? std::max(capacity, peakInUse) - inUse : capacity; }

    // Moves idle blocks into `surplus` while more than the limit is kept: the large ones
    // (kLargeInTurn or more) first (made again, such a block costs a page fault for 2 MiB, where
    // the small ones of the heap's pages cost one for every 4 KiB: a window's front hands back 72
    // MiB of them that the layers after it would otherwise push their own blocks out for, to be
    // made again in the next window), and of either kind the one idle longest. Under the lock.
    void dropOldestOverLimit(std::vector<HandedBack>& surplus) {
        while (idle > limit()) {
            auto oldest = idleBySize.end();
            const auto before = [&](const auto& it) {
                const bool huge = it->first >= StorageRecycler::kLargeInTurn;
                const bool oldestHuge = oldest->first >= StorageRecycler::kLargeInTurn;
                return huge != oldestHuge ? huge : it->second.front().freedAt < oldest->second.front().freedAt;
            };
            for (auto it = idleBySize.begin(); it != idleBySize.end(); ++it)
                if (!it->second.empty() && (oldest == idleBySize.end() || before(it))) oldest = it;
            surplus.push_back({oldest->second.front().block, oldest->first});
            oldest->second.pop_front();
            idle -= oldest->first;
        }
    }

    // Keeps `block` of `size` bytes within the limit, handing back to the system the blocks idle
    // longest. The system's part runs outside the lock.
    void keep(void* block, std::size_t size, bool inTurn) {
        std::vector<HandedBack> surplus;
        {
            const std::lock_guard lock(mutex);
            inUse -= size;
            if (inTurn) endLargeBlock();
            if (size > limit()) {
                surplus.push_back({block, size});
            } else {
                idleBySize[size].push_back({block, ++clock});
                idle += size;
            }
            dropOldestOverLimit(surplus);
        }
        for (const auto& extra : surplus) freeBlock(extra.block, extra.size);
    }

    struct Idle {
        void* block;
        std::uint64_t freedAt;
    };
    mutable std::mutex mutex;
    const std::size_t capacity;
    const bool upToPeakInUse;
    std::size_t largeInUse = 0;       // large blocks in use in turn, all the holder's
    std::thread::id largeHolder;      // whose turn it is, while largeInUse > 0
    std::condition_variable largeTurnEnded;
    std::size_t idle = 0;
    std::size_t inUse = 0, peakInUse = 0;
    std::size_t served = 0, fromSystem = 0;
    std::uint64_t clock = 0;
    std::map<std::size_t, std::deque<Idle>> idleBySize;  // each class oldest first
};

// What a block's last owner calls: a large block goes to its pool while the pool exists.
struct StorageRecycler::BlockReturn {
    std::weak_ptr<Pool> pool;  // expired for a small block
    std::size_t size;
    bool inTurn = false;  // served in its holder's turn

    void operator()(void* block) const noexcept {
        if (auto owner = pool.lock()) {
            try {
                owner->keep(block, size, inTurn);
                return;
            } catch (...) {  // no room to note it: the block goes back to the system instead
            }
        }
        freeBlock(block, size);
    }
};

StorageRecycler::StorageRecycler(std::size_t idleCapacity, bool upToPeakInUse)
    : pool_(std::make_shared<Pool>(idleCapacity, upToPeakInUse)) {}

StorageRecycler& StorageRecycler::shared() {
    // Never destroyed: tensors in static storage may drop their blocks during exit.
    static StorageRecycler* const recycler = new StorageRecycler(std::size_t{64} << 20, true);
    return *recycler;
}

std::size_t StorageRecycler::classSize(std::size_t bytes) {
    if (bytes < kSmallestKept) return bytes;
    if (bytes > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
    // 2^p < bytes <= 2^(p+1); the classes cut that span into equal steps.
    const auto power = static_cast<unsigned>(std::bit_width(bytes - 1) - 1);
    const std::size_t step = (std::size_t{1} << power) / kClassesPerDoubling;
    return (bytes + step - 1) / step * step;
}

std::shared_ptr<void> StorageRecycler::acquireOwnBlock(std::size_t bytes) {
    const std::size_t size = bytes == 0 ? 1 : bytes;
    return std::shared_ptr<void>(allocateBlock(size), BlockReturn{{}, size});  // frees the block if this throws
}

std::shared_ptr<void> StorageRecycler::acquire(std::size_t bytes) {
    const std::size_t size = classSize(bytes == 0 ? 1 : bytes);
    if (size < kSmallestKept) return acquireOwnBlock(size);
    const bool inTurn = size >= kLargeInTurn && turnsTaken > 0;
    const auto [block, held] = pool_->take(size, inTurn);
    return std::shared_ptr<void>(block, BlockReturn{pool_, held, inTurn});  // returns the block if this throws
}

bool StorageRecycler::madeBlock(const std::shared_ptr<const void>& storage) {
    return std::get_deleter<BlockReturn>(storage) != nullptr;
}

std::size_t StorageRecycler::idleBytes() const {
    const std::lock_guard lock(pool_->mutex);
    return pool_->idle;
}

std::size_t StorageRecycler::idleCapacity() const noexcept { return pool_->capacity; }

std::size_t StorageRecycler::bytesInUse() const {
    const std::lock_guard lock(pool_->mutex);
    return pool_->inUse;
}

std::size_t StorageRecycler::peakBytesInUse() const {
    const std::lock_guard lock(pool_->mutex);
    return pool_->peakInUse;
}

std::size_t StorageRecycler::blocksServed() const {
    const std::lock_guard lock(pool_->mutex);
    return pool_->served;
}

std::size_t StorageRecycler::blocksFromSystem() const {
    const std::lock_guard lock(pool_->mutex);
    return pool_->fromSystem;
}

}  // namespace coreml::mlprogram
