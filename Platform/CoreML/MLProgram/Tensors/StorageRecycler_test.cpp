// Storage blocks kept for reuse: which requests share a class, what is kept and for how long,
// and that a block is never handed to two owners at once.
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;

TEST(StorageRecycler, RequestsAreServedWithTheirClassesUpperBound) {
    struct Case {
        std::size_t bytes, served;
    };
    // Four classes to each doubling above 64 KiB: 2^p · 1.25, 1.5, 1.75 and 2.
    const std::vector<Case> cases{
        {1000, 1000},           {64 * KiB - 1, 64 * KiB - 1}, {64 * KiB, 64 * KiB},   {64 * KiB + 1, 80 * KiB},
        {100 * KiB, 112 * KiB}, {1 * MiB, 1 * MiB},           {1 * MiB + 1, 1280 * KiB}, {3 * MiB, 3 * MiB},
        {3 * MiB + 1, 3584 * KiB},
    };
    for (const auto& c : cases) EXPECT_EQ(StorageRecycler::classSize(c.bytes), c.served) << c.bytes;
    // No request is served with more than a quarter over what it asked for.
    for (std::size_t bytes = 64 * KiB; bytes < 8 * MiB; bytes += 4093) {
        const std::size_t served = StorageRecycler::classSize(bytes);
        ASSERT_GE(served, bytes);
        ASSERT_LE(served * 4, bytes * 5) << bytes;
    }
}

TEST(StorageRecycler, AFreedBlockServesTheNextRequestOfItsClass) {
    StorageRecycler recycler(16 * MiB);
    void* first = nullptr;
    {
        auto block = recycler.acquire(1 * MiB + 100);
        first = block.get();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % StorageRecycler::kAlignment, 0u);
        EXPECT_EQ(recycler.idleBytes(), 0u);
    }
    EXPECT_EQ(recycler.idleBytes(), 1280 * KiB);
    auto other = recycler.acquire(2 * MiB);  // another class: not the kept block
    EXPECT_NE(other.get(), first);
    auto again = recycler.acquire(1 * MiB + 200 * KiB);
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(recycler.idleBytes(), 0u);

    // Small blocks go straight back to the heap.
    recycler.acquire(1000).reset();
    EXPECT_EQ(recycler.idleBytes(), 0u);
}

TEST(StorageRecycler, KeepsAtMostItsCapacityDroppingTheBlocksIdleLongest) {
    StorageRecycler recycler(3 * MiB);
    std::vector<std::shared_ptr<void>> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(recycler.acquire(1 * MiB));
    std::vector<void*> order;
    for (auto& block : blocks) order.push_back(block.get());
    for (auto& block : blocks) block.reset();  // freed in order: the first is idle longest
    EXPECT_EQ(recycler.idleBytes(), 3 * MiB);
    // The most recently freed comes back first; the first freed was handed back to the system.
    for (std::size_t i = 3; i >= 1; --i) {
        blocks[i] = recycler.acquire(1 * MiB);
        EXPECT_EQ(blocks[i].get(), order[i]);
    }
    EXPECT_EQ(recycler.idleBytes(), 0u);
    blocks.clear();
    EXPECT_EQ(recycler.idleBytes(), 3 * MiB);

    // A block larger than the whole cap is never kept, nor does it push others out.
    recycler.acquire(4 * MiB).reset();
    EXPECT_EQ(recycler.idleBytes(), 3 * MiB);
}

// Kept up to its peak in use, a recycler serves a second round of the same requests wholly from
// the first round's blocks, even past its capacity; the fixed cap above it would not.
TEST(StorageRecycler, KeptUpToItsPeakInUseASecondRoundTakesNothingFromTheSystem) {
    for (const bool upToPeak : {true, false}) {
        SCOPED_TRACE(upToPeak ? "up to the peak in use" : "fixed capacity");
        StorageRecycler recycler(3 * MiB, upToPeak);
        const auto round = [&] {
            std::vector<std::shared_ptr<void>> blocks;
            for (const std::size_t bytes : {1 * MiB, 2 * MiB, 1 * MiB, 600 * KiB}) blocks.push_back(recycler.acquire(bytes));
            blocks.erase(blocks.begin() + 1);  // one let go while the others are held
            blocks.push_back(recycler.acquire(2 * MiB));
        };
        round();
        EXPECT_EQ(recycler.peakBytesInUse(), 4 * MiB + 640 * KiB);
        EXPECT_EQ(recycler.blocksFromSystem(), 4u);
        round();
        EXPECT_EQ(recycler.blocksServed(), 10u);
        EXPECT_EQ(recycler.blocksFromSystem(), upToPeak ? 4u : 6u);  // fixed: both 1 MiB blocks went
        EXPECT_EQ(recycler.idleBytes(), upToPeak ? 4 * MiB + 640 * KiB : 2 * MiB + 640 * KiB);
    }
}

// A block of huge pages' size or more starts on a huge page, so that all of it can lie on them,
// and is wholly the owner's to write, from the recycler and of its own alike; a smaller one need
// not.
// The part of the mapping past a block's last page is handed back to the system, whatever the
// block's size: a page of it still mapped would stay so after the block is freed.
TEST(StorageRecycler, ABlockOfHugePagesSizeStartsOnAHugePage) {
    StorageRecycler recycler(64 * MiB);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t bytes : {StorageRecycler::kHugePagesFrom, 3 * MiB, StorageRecycler::kLargeInTurn + 1}) {
        SCOPED_TRACE(bytes);
        const std::pair<std::shared_ptr<void>, std::size_t> blocks[] = {{recycler.acquire(bytes), StorageRecycler::classSize(bytes)},
                                                                        {StorageRecycler::acquireOwnBlock(bytes), bytes}};
        for (const auto& [block, size] : blocks) {
            const auto start = reinterpret_cast<std::uintptr_t>(block.get());
            EXPECT_EQ(start % StorageRecycler::kHugePagesFrom, 0u);
            std::memset(block.get(), 0x5a, size);
            unsigned char resident = 0;
            const std::uintptr_t pastLastPage = (start + size + page - 1) / page * page;
            EXPECT_NE(::mincore(reinterpret_cast<void*>(pastLastPage), page, &resident), 0) << "the page past the block is mapped";
            EXPECT_EQ(errno, ENOMEM);
        }
    }
}

// Over its limit a recycler hands back a block on huge pages before a smaller one idle longer:
// made again, the large one costs a fault for 2 MiB, the small one a fault for every 4 KiB.
TEST(StorageRecycler, OverItsLimitAHugePageBlockGoesBeforeASmallerOneIdleLonger) {
    StorageRecycler recycler(StorageRecycler::kLargeInTurn + 1 * MiB);
    void* small = nullptr;
    {
        auto huge = recycler.acquire(StorageRecycler::kLargeInTurn);
        auto smaller = recycler.acquire(2 * MiB);
        small = smaller.get();
        smaller.reset();  // idle first, so idle longest
    }
    // Both idle pass the capacity: one block must go.
    EXPECT_EQ(recycler.idleBytes(), 2 * MiB);
    auto again = recycler.acquire(2 * MiB);
    EXPECT_EQ(again.get(), small);
    EXPECT_EQ(recycler.blocksFromSystem(), 2u);
}

// Kept up to its peak, a recycler that would push idle blocks out to make a fresh one serves the
// request with the smallest larger idle block instead; with room under its limit, or with a fixed
// capacity, it makes the fresh one and keeps the larger for requests of its own size.
TEST(StorageRecycler, AtItsPeakALargerIdleBlockServesASmallerRequest) {
    struct Case {
        const char* name;
        std::size_t capacity;
        bool upToPeak;
        bool standsIn;
    };
    const Case cases[] = {{"at the peak", 1 * MiB, true, true},
                          {"room under the capacity", 16 * MiB, true, false},
                          {"fixed capacity", 16 * MiB, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageRecycler recycler(c.capacity, c.upToPeak);
        void* larger = nullptr;
        {
            auto three = recycler.acquire(3 * MiB), five = recycler.acquire(5 * MiB), one = recycler.acquire(1 * MiB);
            larger = three.get();
        }
        EXPECT_EQ(recycler.idleBytes(), 9 * MiB);
        {
            auto two = recycler.acquire(2 * MiB);
            EXPECT_EQ(two.get() == larger, c.standsIn);
            EXPECT_EQ(recycler.blocksFromSystem(), c.standsIn ? 3u : 4u);
            EXPECT_EQ(recycler.bytesInUse(), c.standsIn ? 3 * MiB : 2 * MiB);
            EXPECT_EQ(recycler.bytesInUse() + recycler.idleBytes(), c.standsIn ? 9 * MiB : 11 * MiB);  // held as before
        }
        // The block goes back as what it is, and serves a request of its own size again.
        auto three = recycler.acquire(3 * MiB);
        EXPECT_EQ(three.get(), larger);
        EXPECT_EQ(recycler.peakBytesInUse(), 9 * MiB);
    }
}

TEST(StorageRecycler, KeptUpToItsPeakItHoldsNoMoreThanThePeakWhenTheSizesChange) {
    // A prediction's front makes large intermediates, its later layers smaller ones of other
    // sizes: the front's idle blocks must not lie beside the layers' fresh ones.
    StorageRecycler recycler(1 * MiB, true);
    {
        std::vector<std::shared_ptr<void>> front;
        for (int i = 0; i < 4; ++i) front.push_back(recycler.acquire(2 * MiB));
    }
    EXPECT_EQ(recycler.peakBytesInUse(), 8 * MiB);
    EXPECT_EQ(recycler.idleBytes(), 8 * MiB);
    std::vector<std::shared_ptr<void>> layers;
    const std::size_t expectedIdle[] = {4 * MiB, 2 * MiB, 0};  // in use and idle within the 8 MiB, then 9
    for (const std::size_t idle : expectedIdle) {
        layers.push_back(recycler.acquire(3 * MiB));
        EXPECT_EQ(recycler.idleBytes(), idle);
    }
    EXPECT_EQ(recycler.peakBytesInUse(), 9 * MiB);
    EXPECT_EQ(recycler.blocksFromSystem(), 7u);
    // Within the peak, a block freed and asked for again still comes back from the idle ones.
    layers.pop_back();
    EXPECT_EQ(recycler.idleBytes(), 3 * MiB);
    layers.push_back(recycler.acquire(3 * MiB));
    EXPECT_EQ(recycler.blocksFromSystem(), 7u);
}

TEST(StorageRecycler, ABlockMayOutliveItsRecycler) {
    std::shared_ptr<void> survivor;
    {
        StorageRecycler recycler(4 * MiB);
        survivor = recycler.acquire(1 * MiB);
        recycler.acquire(1 * MiB).reset();  // kept, and freed with the recycler
    }
    std::memset(survivor.get(), 1, 1 * MiB);
    survivor.reset();  // freed, with no recycler left to keep it
}

TEST(StorageRecycler, KnowsItsOwnBlocksFromOthers) {
    StorageRecycler recycler(4 * MiB);
    EXPECT_TRUE(StorageRecycler::madeBlock(recycler.acquire(100)));
    EXPECT_TRUE(StorageRecycler::madeBlock(recycler.acquire(1 * MiB)));
    EXPECT_FALSE(StorageRecycler::madeBlock(std::make_shared<int>(3)));
    EXPECT_FALSE(StorageRecycler::madeBlock(std::shared_ptr<const void>()));
}

// Threads acquire and free blocks of a few classes at once; each fills its block with its own
// mark and finds the mark intact before letting go, so no block is ever held twice.
TEST(StorageRecycler, ThreadsNeverShareABlock) {
    StorageRecycler recycler(8 * MiB);
    constexpr int kThreads = 4, kRounds = 300;
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t bytes = (64 + 32 * static_cast<std::size_t>((round + t) % 3)) * KiB;
                auto block = recycler.acquire(bytes);
                auto* words = static_cast<std::uint32_t*>(block.get());
                const std::size_t count = bytes / sizeof(std::uint32_t);
                const auto mark = static_cast<std::uint32_t>(t * kRounds + round);
                for (std::size_t i = 0; i < count; ++i) words[i] = mark;
                std::this_thread::yield();
                for (std::size_t i = 0; i < count; i += 997)
                    if (words[i] != mark) ++clashes;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_LE(recycler.idleBytes(), recycler.idleCapacity());
}

// Threads that take turns are served large blocks one thread at a time: another such thread's
// request for one waits until the holder lets go; smaller blocks, a second large one for the
// holder itself, and any request of a thread that takes no turns are served at once.
TEST(StorageRecycler, ThreadsTakingTurnsHoldLargeBlocksOneAtATime) {
    struct Case {
        const char* name;
        std::size_t othersRequest;
        bool otherTakesTurns;
        bool waitsForTheHolder;
    };
    const Case cases[] = {
        {"a large block", StorageRecycler::kLargeInTurn, true, true},
        {"a smaller block", StorageRecycler::kLargeInTurn / 4, true, false},
        {"a large block for a thread that takes no turns", StorageRecycler::kLargeInTurn, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageRecycler recycler(0, true);
        std::optional<StorageRecycler::TurnsForLargeBlocks> turns{std::in_place};
        auto held = recycler.acquire(StorageRecycler::kLargeInTurn);
        auto second = recycler.acquire(StorageRecycler::kLargeInTurn + MiB);  // the holder's own: no wait
        std::atomic<bool> letGo{false}, served{false}, servedBeforeLetGo{false};
        std::thread other([&] {
            std::optional<StorageRecycler::TurnsForLargeBlocks> othersTurns;
            if (c.otherTakesTurns) othersTurns.emplace();
            auto block = recycler.acquire(c.othersRequest);
            servedBeforeLetGo = !letGo.load();
            served = true;
        });
        // The holder lets go once the other is served, or after a while it cannot be (long enough
        // for it to ask, well within the longest wait, so a wrong gate would serve it meanwhile).
        const auto patience = c.waitsForTheHolder ? std::chrono::milliseconds(200) : std::chrono::milliseconds(10000);
        for (const auto start = std::chrono::steady_clock::now();
             !served && std::chrono::steady_clock::now() - start < patience;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        letGo = true;
        second.reset();
        held.reset();
        other.join();
        EXPECT_EQ(servedBeforeLetGo.load(), !c.waitsForTheHolder);
    }
}

// A block served in its holder's turn ends the turn when it comes back, whichever thread lets
// go of it, and a block served outside any turn leaves the turns alone when it comes back: the
// next thread to take a turn is then served at once, not after the longest wait.
TEST(StorageRecycler, ATurnEndsWhenItsBlocksComeBackFromAnyThread) {
    StorageRecycler recycler(0, true);
    auto untaken = recycler.acquire(StorageRecycler::kLargeInTurn);  // this thread takes no turns
    std::shared_ptr<void> held;
    std::thread([&] {
        const StorageRecycler::TurnsForLargeBlocks turns;
        held = recycler.acquire(StorageRecycler::kLargeInTurn);
    }).join();
    held.reset();     // let go here, on a thread that takes no turns
    untaken.reset();  // in no turn: must not end one
    const StorageRecycler::TurnsForLargeBlocks turns;
    const auto start = std::chrono::steady_clock::now();
    auto next = recycler.acquire(StorageRecycler::kLargeInTurn);
    EXPECT_LT(std::chrono::steady_clock::now() - start, StorageRecycler::kLongestTurnWait / 2);
}

// Tensors take their storage from the process's recycler: a large intermediate's storage serves
// the next one of its size, and only storage made here counts as a tensor's own.
TEST(StorageRecycler, TensorsReuseStorageAndKnowWhatTheyHoldAlone) {
    const void* first = nullptr;
    {
        Tensor big = Tensor::uninitialized(DType::float32, {1000, 300});
        first = big.floats();
        EXPECT_TRUE(big.holdsStorageAlone());
        Tensor view = big.reshaped({300, 1000});
        EXPECT_FALSE(big.holdsStorageAlone());
        EXPECT_FALSE(view.holdsStorageAlone());
    }
    Tensor next = Tensor::zeros(DType::int32, {300, 1000});
    EXPECT_EQ(static_cast<const void*>(next.ints()), first);
    for (std::size_t i = 0; i < next.count(); ++i) ASSERT_EQ(next.ints()[i], 0);

    auto outside = std::make_shared<std::vector<float>>(4, 1.0f);
    const Tensor borrowed = Tensor::borrowed(DType::float32, {4}, outside, outside->data());
    outside.reset();  // the tensor is the keeper's last holder, yet the elements are not its own
    EXPECT_FALSE(borrowed.holdsStorageAlone());
    EXPECT_FALSE(Tensor().holdsStorageAlone());
}

}  // namespace
}  // namespace coreml::mlprogram
