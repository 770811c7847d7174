/*
 * Checks when callbacks run and which token is current as scopes nest, end and are looked at from
 * another thread.
 */
#include "Platform/Foundation/Cancellation.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace foundation {
namespace {

TEST(Cancellation, CallbacksRunOnceAndLateCallbacksRunAtOnce) {
    CancellationToken token;
    int calls = 0, removedCalls = 0;
    token.onCancel([&] { ++calls; });
    auto removed = token.onCancel([&] { ++removedCalls; });
    token.removeOnCancel(removed);
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    token.cancel();
    // The second cancel must do nothing, which the count of 1 below confirms.
    token.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(removedCalls, 0);
    // The token is already cancelled, so this callback runs inside onCancel and the count reaches
    // 2 with no further cancel.
    token.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(token.throwIfCancelled(), CancellationError);
}

TEST(Cancellation, CurrentTokenFollowsNestedScopesOnItsThreadOnly) {
    CancellationToken outer, inner;
    EXPECT_NO_THROW(checkCancellation());
    {
        CancellationScope outerScope(outer);
        EXPECT_EQ(CancellationToken::current(), outer);
        {
            CancellationScope innerScope(inner);
            // Nesting does not link the tokens: cancelling the inner one leaves the outer usable,
            // as the check after this block shows.
            inner.cancel();
            EXPECT_THROW(checkCancellation(), CancellationError);
            bool otherThreadCancelled = true;
            // The new thread has an empty slot of its own and gets a fresh token, even though this
            // thread's current one is cancelled. The flag starts as true so that the check fails
            // unless the thread really wrote it.
            std::thread([&] { otherThreadCancelled = CancellationToken::current().isCancelled(); }).join();
            EXPECT_FALSE(otherThreadCancelled);
        }
        EXPECT_NO_THROW(checkCancellation());
    }
    // With no scope left, current() makes a new token on each call, which equals no other.
    EXPECT_FALSE(CancellationToken::current() == outer);
}

}  // namespace
}  // namespace foundation
