#pragma once
// Cancellation of long work. A token is shared by the one who cancels and the work that checks;
// the running task's token is the thread's current token, so deep code can check it without
// having it passed through every call.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace foundation {

class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

class CancellationToken {
public:
    CancellationToken();  // a new, not yet cancelled token

    void cancel() const;
    bool isCancelled() const;
    void throwIfCancelled() const;  // throws CancellationError

    // Runs `callback` once when the token is cancelled (at once when it already is). The
    // callback runs on the cancelling thread and must be quick. Returns an id for removal.
    uint64_t onCancel(std::function<void()> callback) const;
    void removeOnCancel(uint64_t id) const;

    // The token of the task running on this thread: a token that is never cancelled when no
    // scope set one.
    static CancellationToken current();

    bool operator==(const CancellationToken& other) const { return state_ == other.state_; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Makes `token` the current token of this thread for the scope's lifetime.
class CancellationScope {
public:
    explicit CancellationScope(CancellationToken token);
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    CancellationToken previous_;
    bool hadPrevious_;
};

// Throws CancellationError when the current token is cancelled.
void checkCancellation();

}  // namespace foundation
