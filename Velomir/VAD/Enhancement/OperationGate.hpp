#pragma once
// Lets one whole operation run at a time, callers served strictly in arrival order. A caller
// whose task is cancelled while it waits leaves the queue with foundation::CancellationError.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>

namespace velomir {

class OperationGate {
public:
    // Blocks until the gate is the caller's. Throws CancellationError when the current token
    // is cancelled before or while waiting; a caller already handed the gate keeps it.
    void acquire();
    // Hands the gate to the oldest waiter, or frees it.
    void release();

    // Callers waiting now (for tests and diagnostics).
    std::size_t waitingCount() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::uint64_t nextTicket_ = 0;
    std::deque<std::uint64_t> waiters_;
    std::set<std::uint64_t> granted_;
};

// Holds the gate for a scope.
class OperationGateHold {
public:
    explicit OperationGateHold(OperationGate& gate) : gate_(gate) { gate_.acquire(); }
    ~OperationGateHold() { gate_.release(); }
    OperationGateHold(const OperationGateHold&) = delete;
    OperationGateHold& operator=(const OperationGateHold&) = delete;

private:
    OperationGate& gate_;
};

}  // namespace velomir
