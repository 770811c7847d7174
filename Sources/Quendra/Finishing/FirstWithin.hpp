#pragma once
// Races an operation against a time limit, so a slow language model cannot hold up a dictation.
// `firstWithin` blocks its caller until the operation's value or the end of the time, whichever
// comes first. The operation runs on a thread of its own under a cancellation token of its own
// (its current token, see foundation::CancellationScope); when the time wins, that token is
// cancelled and the operation's late value is dropped. The time is measured on the clock that
// keeps counting while the computer sleeps.
//
// The operation may outlive the call: capture what it uses by value, never the caller's locals
// by reference.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Cancellation.hpp"

namespace quendra {

// Hands exactly one outcome (the operation's value, or nothing for the end of the time) to the
// waiting caller, however close the two come.
template <class T>
class FirstResult {
public:
    // True when this call handed the outcome over; false when one had been handed over already.
    bool resume(std::optional<T> value) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (handedOver_) return false;
            handedOver_ = true;
            outcome_ = std::move(value);
        }
        handedOverSignal_.notify_all();
        return true;
    }

    // Blocks until an outcome was handed over or `seconds` passed; true when one was.
    bool waitForOutcome(double seconds);

    std::optional<T> takeOutcome() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::move(outcome_);
    }

private:
    std::mutex lock_;
    std::condition_variable handedOverSignal_;
    bool handedOver_ = false;
    std::optional<T> outcome_;
};

namespace firstwithin {

// Runs `work` (which must not throw) on a new thread with `token` as its current token.
void startWork(foundation::CancellationToken token, std::function<void()> work);

// Blocks until every operation started here has returned, those given up on included, or `seconds`
// pass; true when none is left running. An operation given up on returns at its next look at its
// cancelled token, so a caller that prints what each operation traces can keep one dictation's
// lines together before it starts the next.
bool waitForStartedWork(double seconds);

// Waits on `signal` until `done` is true or `seconds` pass on the boot clock; the caller's own
// cancellation (its current token) ends the wait early, as the end of the time would. True when `done` became true.
bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
               const bool& done, double seconds);

}  // namespace firstwithin

template <class T>
bool FirstResult<T>::waitForOutcome(double seconds) {
    std::unique_lock<std::mutex> lock(lock_);
    return firstwithin::waitUntil(lock, handedOverSignal_, handedOver_, seconds);
}

// The operation's value when it finished within `seconds`, otherwise nothing (and the operation
// is cancelled). An operation whose value is itself optional is told apart from a time-out by the
// outer optional. An operation that throws counts as one that gives nothing.
template <class T>
std::optional<T> firstWithin(double seconds, std::function<T()> operation) {
    auto result = std::make_shared<FirstResult<T>>();
    foundation::CancellationToken token;
    firstwithin::startWork(token, [result, operation = std::move(operation)] {
        try {
            result->resume(operation());
        } catch (...) {
            result->resume(std::nullopt);  // a faulty operation must not end the process
        }
    });
    if (!result->waitForOutcome(seconds) && result->resume(std::nullopt)) token.cancel();
    return result->takeOutcome();
}

}  // namespace quendra
