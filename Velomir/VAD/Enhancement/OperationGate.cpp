/*
 * Keeps a first-in, first-out queue of tickets under one mutex. A caller takes a free gate at once
 * or queues a ticket and sleeps until release() grants it or its token is cancelled. On release
 * with waiters held_ stays true, so a newcomer cannot slip in before the woken caller.
 */
#include "Velomir/VAD/Enhancement/OperationGate.hpp"

#include "Platform/Foundation/Cancellation.hpp"

#include <algorithm>

namespace velomir {

void OperationGate::acquire() {
    foundation::checkCancellation();
    const auto token = foundation::CancellationToken::current();
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        if (!held_ && waiters_.empty()) {
            held_ = true;
            return;
        }
        ticket = nextTicket_++;
        waiters_.push_back(ticket);
    }
    // Registered unlocked: an already cancelled token runs the callback at once, here.
    const auto callback = token.onCancel([this] {
        // Taking the mutex before notifying prevents a lost wake-up: the waiter is either asleep
        // already or has yet to test isCancelled().
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return granted_.count(ticket) > 0 || token.isCancelled(); });
    // A grant wins over a cancellation that arrives together with it. Throwing then would leave
    // the gate taken with nobody to release it.
    const bool granted = granted_.erase(ticket) > 0;
    if (!granted) waiters_.erase(std::find(waiters_.begin(), waiters_.end(), ticket));
    lock.unlock();
    token.removeOnCancel(callback);
    if (!granted) throw foundation::CancellationError();
}

void OperationGate::release() {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
        held_ = false;
        return;
    }
    granted_.insert(waiters_.front());  // the gate stays taken and passes on
    waiters_.pop_front();
    changed_.notify_all();
}

std::size_t OperationGate::waitingCount() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

}  // namespace velomir
