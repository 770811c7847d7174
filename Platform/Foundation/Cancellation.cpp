/*
 * Lets one party cancel work that others check or wait on. Copies of a token share one state, so
 * cancelling any copy is seen by all of them and runs the registered callbacks. Scopes put a token
 * in a thread-local slot and restore the earlier one on exit, so they must end in reverse order of
 * creation, on the thread that made them.
 */
#include "Platform/Foundation/Cancellation.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace foundation {

// The flag only goes from false to true, and does so under the mutex, which also guards the id
// counter and the callbacks.
struct CancellationToken::State {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    // Starts at 1 because onCancel returns 0 for a callback that was run at once and not stored.
    uint64_t nextId = 1;
    std::map<uint64_t, std::function<void()>> callbacks;
};

namespace {
thread_local std::optional<CancellationToken> currentToken;
}

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    std::map<uint64_t, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        // exchange returns the old value, so only the first cancel goes on to take the callbacks.
        if (state_->cancelled.exchange(true)) return;
        callbacks.swap(state_->callbacks);
    }
    // Runs after the lock is released, so a callback may call onCancel or removeOnCancel on the
    // same token without deadlock. The map's order is the order of registration.
    for (auto& [id, callback] : callbacks) callback();
}

bool CancellationToken::isCancelled() const { return state_->cancelled.load(); }

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) throw CancellationError();
}

uint64_t CancellationToken::onCancel(std::function<void()> callback) const {
    {
        std::lock_guard lock(state_->mutex);
        // Tested under the lock that cancel() holds: a callback is either stored before the map is
        // taken or sees the flag and runs below, so none is lost.
        if (!state_->cancelled) {
            uint64_t id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationToken::removeOnCancel(uint64_t id) const {
    std::lock_guard lock(state_->mutex);
    // An unknown id, 0 included, is ignored. Callbacks that cancel() has already taken are no
    // longer in this map and still run.
    state_->callbacks.erase(id);
}

CancellationToken CancellationToken::current() {
    if (currentToken) return *currentToken;
    return CancellationToken();  // a fresh one, so nobody can cancel a shared stand-in
}

// hadPrevious_ records whether previous_ is a real token or just a filler, so the destructor can
// empty the slot again.
CancellationScope::CancellationScope(CancellationToken token)
    : previous_(currentToken.value_or(CancellationToken())), hadPrevious_(currentToken.has_value()) {
    currentToken = std::move(token);
}

CancellationScope::~CancellationScope() {
    if (hadPrevious_)
        currentToken = previous_;
    else
        currentToken.reset();
}

void checkCancellation() { CancellationToken::current().throwIfCancelled(); }

}  // namespace foundation
