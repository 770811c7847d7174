#include "Platform/Foundation/ComputePool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

// Counts the tasks running at once and keeps the highest count seen.
class Occupancy {
public:
    void enter() {
        const int now = ++running_;
        int seen = highest_.load();
        while (now > seen && !highest_.compare_exchange_weak(seen, now)) {}
    }
    void leave() { --running_; }
    int highest() const { return highest_.load(); }

private:
    std::atomic<int> running_{0}, highest_{0};
};

void briefWork() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

TEST(ComputePool, EveryIndexRunsOnceAlsoWhenTasksSplitTheirWorkAgain) {
    ComputePool pool(4);
    std::vector<std::atomic<int>> hits(40 * 25);
    pool.run(40, [&](std::size_t outer) {
        pool.run(25, [&](std::size_t inner) { ++hits[outer * 25 + inner]; });
    });
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](const std::atomic<int>& h) { return h.load() == 1; }));
}

// Runs `count` tasks that each wait for all of them to have started: they meet only when that
// many threads run them at once.
bool tasksMeet(ComputePool& pool, std::size_t count) {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0;
    bool allMet = true;
    pool.run(count, [&](std::size_t) {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return started == count; })) allMet = false;
    });
    return allMet;
}

// Runs four tasks that each wait for all four to have started: only four threads at once let
// them all meet.
bool fourTasksMeet(ComputePool& pool) { return tasksMeet(pool, 4); }

TEST(ComputePool, UsesItsWorkersBesideTheCaller) {
    ComputePool pool(4);
    EXPECT_TRUE(fourTasksMeet(pool));
}

// A job's workers are woken in turn, by its caller and by each other as they start: all of them
// start, whether they had fallen asleep (the pool idle for longer than they watch for a next job)
// or were still watching (a job straight after another), on pools of every size. A worker left
// unwoken keeps the tasks from meeting.
TEST(ComputePool, EveryWorkerOfAJobStartsWhetherTheWorkersSleptOrWatched) {
    for (const std::size_t threads : {2, 3, 8}) {
        for (const auto idle : {std::chrono::milliseconds(0), std::chrono::milliseconds(5)}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, idle " + std::to_string(idle.count()) + " ms");
            ComputePool pool(threads);
            for (int job = 0; job < 4; ++job) {
                std::this_thread::sleep_for(idle);
                EXPECT_TRUE(tasksMeet(pool, threads));
            }
        }
    }
}

// A pool with more workers than its concurrency hands each job to the lowest places, the same
// threads every time: a job of four threads meeting at once runs on the caller (place 0) and the
// workers in places 1, 2 and 3, job after job, each place always the same thread.
TEST(ComputePool, JobsRunOnTheLowestPlacesEachTheSameThreadEveryTime) {
    ComputePool pool(8);
    pool.setConcurrency(4);
    EXPECT_EQ(pool.threadPlace(), 0u);
    std::vector<std::thread::id> threadOfPlace(8);
    for (int job = 0; job < 6; ++job) {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::size_t> places;
        std::vector<std::thread::id> threads;
        bool allMet = true;
        pool.run(4, [&](std::size_t) {
            std::unique_lock lock(mutex);
            places.push_back(pool.threadPlace()), threads.push_back(std::this_thread::get_id());
            changed.notify_all();
            if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return places.size() == 4; })) allMet = false;
        });
        ASSERT_TRUE(allMet);
        std::vector<std::size_t> sorted = places;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::size_t>{0, 1, 2, 3})) << "job " << job;
        for (std::size_t i = 0; i < places.size() && places[i] < threadOfPlace.size(); ++i) {
            if (job == 0) threadOfPlace[places[i]] = threads[i];
            else EXPECT_EQ(threadOfPlace[places[i]], threads[i]) << "place " << places[i] << " changed thread in job " << job;
        }
    }
}

TEST(ComputePool, NeverRunsMoreThreadsThanItsConcurrency) {
    ComputePool pool(3);
    Occupancy occupancy;
    auto job = [&] {
        pool.run(24, [&](std::size_t) {
            occupancy.enter();
            briefWork();
            occupancy.leave();
        });
    };
    // Two callers of their own: each counts as one of the three, so one worker helps at most.
    std::thread first(job), second(job);
    first.join();
    second.join();
    EXPECT_LE(occupancy.highest(), 3);
    EXPECT_GE(occupancy.highest(), 2);
}

TEST(ComputePool, AParticipantTakesAWorkersPlace) {
    ComputePool pool(2);
    Occupancy occupancy;
    std::atomic<bool> participantReady{false}, done{false};
    // The participant computes on its own thread (counted in occupancy) while the main thread
    // runs a job: the pool's one worker must stay idle meanwhile.
    std::thread participant([&] {
        ComputePool::Participant holding(pool);
        occupancy.enter();
        participantReady = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        occupancy.leave();
    });
    while (!participantReady) std::this_thread::yield();
    pool.run(12, [&](std::size_t) {
        occupancy.enter();
        briefWork();
        occupancy.leave();
    });
    done = true;
    participant.join();
    EXPECT_EQ(occupancy.highest(), 2);
}

TEST(ComputePool, AFailingTaskStopsTheJobAndReachesTheCaller) {
    ComputePool pool(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.run(1000,
                          [&](std::size_t i) {
                              ++ran;
                              if (i == 3) throw std::runtime_error("task 3 failed");
                              briefWork();
                          }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 1000);
    // The pool is whole afterwards.
    std::atomic<int> again{0};
    pool.run(10, [&](std::size_t) { ++again; });
    EXPECT_EQ(again.load(), 10);
}

// Many short regions at once from three callers of their own, some nesting, some failing, while
// a fourth thread keeps taking and giving back a participant's place: every region must run each
// of its tasks exactly once (a failed one at most once, its own exception reaching its caller),
// the pool must never run more threads than its concurrency, and no wake-up may be lost (the
// test would hang). Regions this short end before most of their workers wake, so the workers
// reserved for them are taken back again and again while others are waking; in some, one task
// outlasts the caller's watch for its join, so that the caller sleeps on it.
TEST(ComputePool, ManyShortRegionsFromSeveralThreadsEachRunWhole) {
    ComputePool pool(4);
    const std::size_t regionsBefore = pool.regionsOpened();
    Occupancy occupancy;
    thread_local int depth = 0;  // only a thread's outermost task counts it as running
    struct Occupied {
        Occupancy& occupancy;
        explicit Occupied(Occupancy& o) : occupancy(o) {
            if (depth++ == 0) occupancy.enter();
        }
        ~Occupied() {
            if (--depth == 0) occupancy.leave();
        }
    };
    const auto occupied = [&](auto&& body) {
        Occupied held(occupancy);  // also when the body throws
        body();
    };
    constexpr int kCallers = 3, kRounds = 1000;
    std::atomic<int> faults{0};
    std::atomic<std::size_t> regionsRun{0};
    const auto caller = [&](int who) {
        for (int round = 0; round < kRounds; ++round) {
            const std::size_t count = 2 + std::size_t(round * 7 + who) % 8;  // one task would run outside the pool
            const bool nests = round % 5 == 0, fails = round % 11 == 3, lasts = round % 13 == 6;
            const std::size_t failing = count / 2;
            std::vector<std::atomic<int>> hits(count * 4);
            ++regionsRun;
            try {
                pool.run(count, [&](std::size_t i) {
                    occupied([&] {
                        ++hits[i * 4];
                        if (lasts && i == count - 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
                        if (fails && i == failing) throw std::runtime_error(std::to_string(who));
                        if (nests) {
                            ++regionsRun;
                            pool.run(3, [&](std::size_t inner) { occupied([&] { ++hits[i * 4 + 1 + inner]; }); });
                        }
                    });
                });
                if (fails) ++faults;  // the exception was lost
            } catch (const std::runtime_error& error) {
                if (!fails || error.what() != std::to_string(who)) ++faults;
            }
            for (std::size_t i = 0; i < count; ++i) {
                const int ran = hits[i * 4].load();
                if (ran > 1 || (!fails && ran != 1) || (fails && i == failing && ran != 1)) ++faults;
                for (std::size_t inner = 1; inner < 4; ++inner) {
                    const int innerRan = hits[i * 4 + inner].load();
                    if (innerRan != (nests && ran == 1 && !(fails && i == failing) ? 1 : 0)) ++faults;
                }
            }
        }
    };
    std::atomic<bool> callersDone{false};
    std::thread participant([&] {
        while (!callersDone) {
            ComputePool::Participant holding(pool);
            occupied([] { std::this_thread::yield(); });
        }
    });
    std::vector<std::thread> callers;
    for (int who = 0; who < kCallers; ++who) callers.emplace_back(caller, who);
    for (auto& thread : callers) thread.join();
    callersDone = true;
    participant.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_LE(occupancy.highest(), 4);
    EXPECT_EQ(pool.regionsOpened() - regionsBefore, regionsRun.load());
}

TEST(ComputePool, ConcurrencyOfOneRunsEverythingOnTheCaller) {
    ComputePool pool(4);
    pool.setConcurrency(1);
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    pool.run(16, [&](std::size_t) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(pool.concurrency(), 1u);
}

// Inside an Alone scope a thread's jobs, and the jobs its tasks start, run on it alone and the
// pool reads as one thread to it, until the outermost scope ends; another thread's jobs meanwhile
// still meet the pool's workers.
TEST(ComputePool, AnAloneScopeRunsItsThreadsJobsOnThatThread) {
    ComputePool pool(4);
    const auto onCaller = [&pool] {
        const auto caller = std::this_thread::get_id();
        std::atomic<int> elsewhere{0};
        pool.run(8, [&](std::size_t) {
            pool.run(4, [&](std::size_t) {
                if (std::this_thread::get_id() != caller) ++elsewhere;
            });
        });
        return elsewhere.load() == 0;
    };
    {
        const ComputePool::Alone alone;
        {
            const ComputePool::Alone nested;
            EXPECT_TRUE(onCaller());
        }
        EXPECT_TRUE(onCaller());
        EXPECT_EQ(pool.concurrency(), 1u);
        bool otherMet = false;
        std::thread other([&] { otherMet = fourTasksMeet(pool); });
        other.join();
        EXPECT_TRUE(otherMet);
    }
    EXPECT_EQ(pool.concurrency(), 4u);
    EXPECT_TRUE(fourTasksMeet(pool));
}

}  // namespace
}  // namespace foundation
