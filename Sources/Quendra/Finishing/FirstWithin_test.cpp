#include "Sources/Quendra/Finishing/FirstWithin.hpp"

#include "Platform/Foundation/Clock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quendra {
namespace {

using Clock = std::chrono::steady_clock;

// Would take 10 s; notices cancellation within a few milliseconds.
std::function<int()> slowOperation(std::shared_ptr<std::atomic<bool>> sawCancel) {
    return [sawCancel] {
        auto started = Clock::now();
        while (foundation::secondsSince(started) < 10) {
            if (foundation::CancellationToken::current().isCancelled()) {
                *sawCancel = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 1;
    };
}

bool becomesTrue(const std::atomic<bool>& flag) {
    auto started = Clock::now();
    while (!flag && foundation::secondsSince(started) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return flag;
}

TEST(FirstWithin, ASlowOperationGivesNothingAtTheLimitAndIsCancelled) {
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    auto started = Clock::now();
    std::optional<int> result = firstWithin<int>(0.2, slowOperation(sawCancel));
    double elapsed = foundation::secondsSince(started);
    EXPECT_FALSE(result);
    EXPECT_GE(elapsed, 0.2);
    EXPECT_LT(elapsed, 1.5);
    EXPECT_TRUE(becomesTrue(*sawCancel));
}

TEST(FirstWithin, AFastValueComesBackAtOnce) {
    auto started = Clock::now();
    EXPECT_EQ(firstWithin<std::string>(5, [] { return std::string("done"); }), "done");
    EXPECT_LT(foundation::secondsSince(started), 1.0);
}

TEST(FirstWithin, AnEmptyAnswerIsNotATimeOut) {
    auto result = firstWithin<std::optional<std::string>>(5, [] { return std::optional<std::string>(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST(FirstWithin, AThrowingOperationGivesNothingWithoutWaiting) {
    auto started = Clock::now();
    EXPECT_FALSE(firstWithin<int>(5, []() -> int { throw std::runtime_error("model failed"); }));
    EXPECT_LT(foundation::secondsSince(started), 1.0);
}

TEST(FirstWithin, CancellingTheCallerEndsTheWaitAndCancelsTheOperation) {
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    foundation::CancellationToken caller;
    std::thread canceller([caller] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        caller.cancel();
    });
    auto started = Clock::now();
    std::optional<int> result;
    {
        foundation::CancellationScope scope(caller);
        result = firstWithin<int>(5, slowOperation(sawCancel));
    }
    canceller.join();
    EXPECT_FALSE(result);
    EXPECT_LT(foundation::secondsSince(started), 1.5);
    EXPECT_TRUE(becomesTrue(*sawCancel));
}

// An operation given up on still runs until it sees its cancelled token; the wait for started
// work ends when it has returned, and gives up at its own bound on one that never does.
TEST(FirstWithin, TheWaitForStartedWorkEndsWhenAnOperationGivenUpOnHasReturned) {
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    auto unwound = std::make_shared<std::atomic<bool>>(false);
    auto operation = slowOperation(sawCancel);
    EXPECT_FALSE(firstWithin<int>(0.05, [operation, unwound] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // still at work after the limit
        const int value = operation();
        *unwound = true;
        return value;
    }));
    EXPECT_FALSE(*unwound);
    EXPECT_TRUE(firstwithin::waitForStartedWork(2.0));
    EXPECT_TRUE(*unwound);

    auto release = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(firstWithin<int>(0.01, [release] {
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // ignores its token
        return 0;
    }));
    EXPECT_FALSE(firstwithin::waitForStartedWork(0.05));
    *release = true;
    EXPECT_TRUE(firstwithin::waitForStartedWork(2.0));
}

TEST(FirstResult, HandsOverExactlyOnceUnderARace) {
    for (int round = 0; round < 50; ++round) {
        FirstResult<int> result;
        std::atomic<int> handedOver{0};
        std::vector<std::thread> racers;
        for (int i = 0; i < 4; ++i)
            racers.emplace_back([&, i] { handedOver += result.resume(i) ? 1 : 0; });
        for (auto& racer : racers) racer.join();
        EXPECT_EQ(handedOver, 1);
        EXPECT_TRUE(result.waitForOutcome(0));
        EXPECT_TRUE(result.takeOutcome().has_value());
    }
}

}  // namespace
}  // namespace quendra
