/*
 * Runs one thread that sleeps on a condition variable between polls and warms the server once per
 * stretch of availability. Callers just set flags under the lock and wake it; `run` gives the lock
 * up during its calls to the server, so `setWanted` does not wait for them.
 */
#include "Sources/Quendra/Finishing/ServerWarmUp.hpp"

#include "Platform/FoundationModels/LocalServerModel.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <algorithm>
#include <chrono>

namespace quendra {

// `thread_` is declared last, so `run` starts when every other member is built.
ServerWarmUp::ServerWarmUp(foundationmodels::LocalServerModel& model, double pollSeconds)
    : model_(model), pollSeconds_(pollSeconds), cleaner_(model), thread_([this] { run(); }) {}

ServerWarmUp::~ServerWarmUp() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ServerWarmUp::setWanted(bool wanted) {
    {
        std::lock_guard guard(lock_);
        wanted_ = wanted;
        changed_ = true;
    }
    wake_.notify_all();
}

void ServerWarmUp::run() {
    bool warm = false;  // warmed since the server was last seen
    std::unique_lock guard(lock_);
    while (!stopping_) {
        // Cleared under the same lock that `wanted_` is read under: a change made during the
        // unlocked calls sets it again, and the wait below ends at once.
        changed_ = false;
        bool busy = false;
        if (wanted_) {
            guard.unlock();
            if (model_.availability() != foundationmodels::Availability::available) {
                warm = false;
            } else if (!warm) {
                busy = model_.idle() == false;
                if (!busy) {
                    cleaner_.prewarm();
                    warm = true;
                    appLog("language model: the cleanup's instructions sent ahead to " + model_.description());
                }
            }
            guard.lock();
        }
        const double wait = busy ? std::min(pollSeconds_, kBusySeconds) : pollSeconds_;
        wake_.wait_for(guard, std::chrono::duration<double>(wait), [this] { return stopping_ || changed_; });
    }
}

}  // namespace quendra
