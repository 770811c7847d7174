#pragma once
// Which failures of the hub client deserve another try, which mean the work was called off,
// and the retry loop every single-file transfer runs under.
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace velomir {

class AppLogger;

struct RetryPolicy {
    // A server's wish for a pause, carried from a transfer to the retry loop, which always
    // unwraps it.
    class RetryAfterHint : public std::exception {
    public:
        RetryAfterHint(std::exception_ptr underlying, double retryAfter);
        const std::exception_ptr& underlying() const noexcept { return underlying_; }
        double retryAfter() const noexcept { return retryAfter_; }
        const char* what() const noexcept override { return "retry after a pause"; }

    private:
        std::exception_ptr underlying_;
        double retryAfter_;
    };

    // Network and server failures worth another try. Looks at the error itself only.
    static bool isTransient(const std::exception_ptr& error);
    // The work was called off: a task cancellation, or a cancelled request anywhere in the
    // chain of underlying errors.
    static bool isCancellation(const std::exception_ptr& error);

    // Real pauses are the computed ones times this factor (1 by default). Tests scale them
    // down; log lines always show the computed pause.
    static double delayScale();
    static void setDelayScale(double factor);
};

namespace ModelHub {

// Runs `operation(attempt)` (attempts counted from 1) until it succeeds, fails with a failure
// that is not transient, or ran `maxAttempts` times; waits baseDelay * 2^(n-1) seconds between
// runs, longer when the server asked (at most 30 s). Blocks; a cancellation of the current
// token during a pause ends it with foundation::CancellationError. Throws the plain failure,
// never a RetryAfterHint; std::invalid_argument when maxAttempts < 1.
void withRetry(const std::string& label, int maxAttempts, double baseDelay,
               const AppLogger& logger, const std::function<void(int attempt)>& operation);

template <typename Operation>
auto withRetryResult(const std::string& label, int maxAttempts, double baseDelay,
                     const AppLogger& logger, Operation&& operation) {
    std::optional<decltype(operation(1))> result;
    withRetry(label, maxAttempts, baseDelay, logger,
              [&](int attempt) { result.emplace(operation(attempt)); });
    return std::move(*result);
}

}  // namespace ModelHub
}  // namespace velomir
