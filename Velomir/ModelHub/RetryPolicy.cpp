/*
 * Sorts failures into transient, cancelled and permanent ones, and runs an operation again while
 * its failures are transient. The classifiers rethrow the stored exception to learn its type, and
 * a null pointer counts as neither transient nor cancelled. withRetry unwraps a server hint, asks
 * isTransient, computes the wait and hands it to pause(), which a cancellation can cut short. The
 * delay scale is shared by the whole process.
 */
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <charconv>
#include <mutex>
#include <set>
#include <stdexcept>

namespace velomir {
namespace {

namespace Code = foundation::URLErrorCode;

// Atomic because a retry loop on one thread may read it while another thread sets it.
std::atomic<double> scale{1.0};

bool isTransientURLCode(long code) {
    switch (code) {
    case Code::timedOut:
    case Code::cannotFindHost:
    case Code::cannotConnectToHost:
    case Code::networkConnectionLost:
    case Code::dnsLookupFailed:
    case Code::resourceUnavailable:
    case Code::notConnectedToInternet:
    case Code::secureConnectionFailed:
        return true;
    default:
        return false;
    }
}

// True for an "HTTP" error with a code from 500 to 599: 503 passes, 404 does not. Another
// exception type or a null pointer gives false.
bool isServerError(const std::exception_ptr& underlying) {
    try {
        if (underlying) std::rethrow_exception(underlying);
    } catch (const foundation::Error& error) {
        return error.domain() == "HTTP" && error.code() >= 500 && error.code() <= 599;
    } catch (...) {
    }
    return false;
}

// Sleeps `seconds`, woken early by a cancellation of the current token.
void pause(double seconds) {
    auto token = foundation::CancellationToken::current();
    struct Wake {
        std::mutex mutex;
        std::condition_variable condition;
        bool cancelled = false;
    };
    // Shared with the callback, which captures it by value, so the mutex and the condition stay
    // alive for as long as either side holds them.
    auto wake = std::make_shared<Wake>();
    uint64_t id = token.onCancel([wake] {
        std::lock_guard lock(wake->mutex);
        wake->cancelled = true;
        wake->condition.notify_all();
    });
    {
        std::unique_lock lock(wake->mutex);
        auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(std::max(seconds, 0.0)));
        // The flag is tested under the lock before the first wait, so a cancellation that arrived
        // right after onCancel is not missed. It also keeps a spurious wake-up from ending the
        // pause early.
        wake->condition.wait_for(lock, span, [&] { return wake->cancelled; });
    }
    token.removeOnCancel(id);
    // Waking early and running out of time both end up here; this call turns the former into a
    // CancellationError.
    token.throwIfCancelled();
}

}  // namespace

RetryPolicy::RetryAfterHint::RetryAfterHint(std::exception_ptr underlying, double retryAfter)
    : underlying_(std::move(underlying)), retryAfter_(std::max(retryAfter, 0.0)) {}

// A RetryAfterHint falls through to the last handler and gives false, so callers must unwrap it
// first.
bool RetryPolicy::isTransient(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const foundation::Error& e) {
        return e.domain() == foundation::kURLErrorDomain && isTransientURLCode(e.code());
    } catch (const DownloadError& e) {
        switch (e.kind()) {
        case DownloadError::Case::rateLimited:
        case DownloadError::Case::stalled:
        case DownloadError::Case::invalidArtifact:
            return true;
        // The case alone does not decide; the wrapped HTTP status does.
        case DownloadError::Case::downloadFailed:
            return isServerError(e.underlying());
        case DownloadError::Case::refused:
            return e.statusCode() == 408 || (e.statusCode() >= 500 && e.statusCode() <= 599);
        default:
            return false;
        }
    } catch (...) {
    }
    return false;
}

bool RetryPolicy::isCancellation(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const foundation::CancellationError&) {
        return true;
    } catch (const foundation::Error& e) {
        // Remembers the errors already seen, so a chain that loops back on itself ends with false
        // and not in an endless walk.
        std::set<const foundation::Error*> visited{&e};
        for (const foundation::Error* current = &e;;) {
            if (current->is(foundation::kURLErrorDomain, Code::cancelled) ||
                current->is(foundation::kCocoaErrorDomain, 3072))
                return true;
            const foundation::Error* next = current->underlying().get();
            if (!next || !visited.insert(next).second) return false;
            current = next;
        }
    } catch (...) {
    }
    return false;
}

double RetryPolicy::delayScale() { return scale.load(); }
void RetryPolicy::setDelayScale(double factor) { scale.store(std::max(factor, 0.0)); }

void ModelHub::withRetry(const std::string& label, int maxAttempts, double baseDelay,
                         const AppLogger& logger, const std::function<void(int)>& operation) {
    if (maxAttempts < 1) throw std::invalid_argument("withRetry needs at least one attempt");
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        std::optional<double> hint;
        try {
            operation(attempt);
            return;
        } catch (const RetryPolicy::RetryAfterHint& h) {
            failure = h.underlying();
            hint = h.retryAfter();
        } catch (...) {
            failure = std::current_exception();
        }
        // Comes before the log line and the pause, so the last attempt and a permanent failure
        // leave at once and without a warning.
        if (attempt == maxAttempts || !RetryPolicy::isTransient(failure))
            std::rethrow_exception(failure);
        // With a base of 1 s the waits are 1, 2 and 4 s. A hint of 45 is cut to 30 and wins; a
        // hint of 0.5 after the third attempt loses to 4.
        double backoff = baseDelay * std::pow(2.0, attempt - 1);
        double hinted = hint ? std::min(*hint, 30.0) : 0.0;
        double delay = backoff <= hinted ? hinted : backoff;
        char seconds[32] = {};
        // to_chars writes no terminator. The zeroed buffer, with its last byte held back, supplies
        // it.
        std::to_chars(seconds, seconds + sizeof seconds - 1, delay, std::chars_format::fixed, 1);
        logger.warning("Download attempt " + std::to_string(attempt) + " for " + label +
                       " failed: " + describeError(failure) + ". Retrying in " + seconds + "s" +
                       (backoff < hinted ? " (server Retry-After)" : "") + ".");
        pause(delay * RetryPolicy::delayScale());
    }
}

}  // namespace velomir
