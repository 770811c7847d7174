/*
 * Holds the gate while three threads queue behind it, cancels the middle one, then releases and
 * checks who got through. Polling waitingCount() stands in for fixed delays, so the steps happen
 * in a known order.
 */
#include "Velomir/VAD/Enhancement/OperationGate.hpp"

#include "Platform/Foundation/Cancellation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace velomir {
namespace {

void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(OperationGate, ServesCallersInArrivalOrderAndDropsCancelledOnes) {
    OperationGate gate;
    gate.acquire();  // the long first operation

    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::thread> callers;
    std::vector<foundation::CancellationToken> tokens(3);
    std::vector<bool> cancelled(3, false);
    for (int k = 0; k < 3; ++k) {
        callers.emplace_back([&, k] {
            foundation::CancellationScope scope(tokens[k]);
            try {
                OperationGateHold hold(gate);
                std::lock_guard lock(orderLock);
                order.push_back(k);
            } catch (const foundation::CancellationError&) {
                cancelled[k] = true;
            }
        });
        // The next thread starts once this one is queued; otherwise arrival order would be up to
        // the scheduler.
        waitUntil([&] { return gate.waitingCount() == static_cast<std::size_t>(k + 1); });
    }
    tokens[1].cancel();
    // Ticket 1 has to be gone before the release, so that its departure is due to cancellation
    // while waiting.
    waitUntil([&] { return gate.waitingCount() == 2; });
    // Grants the gate to caller 0, whose hold passes it to caller 2 on destruction.
    gate.release();
    for (auto& caller : callers) caller.join();

    EXPECT_EQ(order, (std::vector<int>{0, 2}));
    EXPECT_EQ(cancelled, (std::vector<bool>{false, true, false}));
    // Free again: a new caller gets it at once.
    gate.acquire();
    gate.release();
}

TEST(OperationGate, ACancelledCallerNeverWaits) {
    OperationGate gate;
    foundation::CancellationToken token;
    token.cancel();
    foundation::CancellationScope scope(token);
    EXPECT_THROW(gate.acquire(), foundation::CancellationError);
    // The token is checked before a ticket is drawn, so even a free gate is refused and the queue
    // stays empty.
    EXPECT_EQ(gate.waitingCount(), 0u);
}

}  // namespace
}  // namespace velomir
