/*
 * Tests the failure classifiers on tables of ready-made exceptions, then the retry loop through
 * its log lines, its run counts and the exception that comes out. The loop tests share a fixture
 * that shrinks the real pauses and captures the log. As the logged delays are unscaled, the
 * expected lines show full seconds although the tests finish quickly.
 */
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velomir {
namespace {

using foundation::Error;
using ::testing::ElementsAre;
namespace Code = foundation::URLErrorCode;

std::exception_ptr urlError(long code) {
    return std::make_exception_ptr(Error(foundation::kURLErrorDomain, code, "url error"));
}
// Keeps the static type E, so the classifiers catch the same type that a real throw would give
// them.
template <typename E>
std::exception_ptr wrap(E error) {
    return std::make_exception_ptr(std::move(error));
}

// Pairs close neighbours: a wrapped 503 is transient and a 404 is not, a refusal with 502 or 408
// is and one with 403 is not. The last row shows that a hint counts as permanent until it is
// unwrapped, even around a transient failure.
TEST(RetryPolicyTest, TransientFailures) {
    const std::pair<std::exception_ptr, bool> rows[] = {
        {urlError(Code::timedOut), true},
        {urlError(Code::cannotFindHost), true},
        {urlError(Code::networkConnectionLost), true},
        {urlError(Code::secureConnectionFailed), true},
        {urlError(Code::cancelled), false},
        {urlError(Code::badURL), false},
        {wrap(DownloadError::rateLimited(429, "x", "Hugging Face")), true},
        {wrap(DownloadError::stalled("f", 1)), true},
        {wrap(DownloadError::invalidArtifact("f", "empty file")), true},
        {wrap(DownloadError::downloadFailed("f", httpStatusError(503))), true},
        {wrap(DownloadError::downloadFailed("f", httpStatusError(404))), false},
        {wrap(DownloadError::refused("f", 502, "", "Hugging Face")), true},
        {wrap(DownloadError::refused("f", 408, "", "Hugging Face")), true},
        {wrap(DownloadError::refused("f", 403, "", "Hugging Face")), false},
        {wrap(DownloadError::unexpectedBody("o/r", "file listing", 200, "x", "Hugging Face")), false},
        {wrap(DownloadError::networkDisabled("x")), false},
        {wrap(DownloadError::invalidResponse("Hugging Face")), false},
        {wrap(foundation::CancellationError()), false},
        {wrap(RetryPolicy::RetryAfterHint(wrap(DownloadError::rateLimited(429, "", "Hugging Face")), 1)), false},
    };
    // The exceptions do not print themselves, so the index tells which row failed.
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(RetryPolicy::isTransient(rows[i].first), rows[i].second) << "row " << i;
}

// The cancelled request lies two levels down, below "Top" and "Other", so looking at the outer
// error alone would miss it.
TEST(RetryPolicyTest, CancellationWalksUnderlyingErrors) {
    auto cancelled = std::make_shared<const Error>(foundation::kURLErrorDomain, Code::cancelled, "c");
    auto middle = std::make_shared<const Error>("Other", 1, "m", std::nullopt, cancelled);
    EXPECT_TRUE(RetryPolicy::isCancellation(wrap(Error("Top", 2, "t", std::nullopt, middle))));
    EXPECT_TRUE(RetryPolicy::isCancellation(wrap(Error(foundation::kCocoaErrorDomain, 3072, "u"))));
    EXPECT_TRUE(RetryPolicy::isCancellation(wrap(foundation::CancellationError())));
    EXPECT_FALSE(RetryPolicy::isCancellation(urlError(Code::timedOut)));
    EXPECT_FALSE(RetryPolicy::isCancellation(wrap(DownloadError::invalidResponse("Hugging Face"))));
}

class WithRetryTest : public ::testing::Test {
protected:
    // A computed pause of 1 s takes 1 ms of real time.
    void SetUp() override { RetryPolicy::setDelayScale(0.001); }
    // The scale is global to the process, so it must go back to 1 or later tests would run with
    // shortened pauses.
    void TearDown() override { RetryPolicy::setDelayScale(1.0); }
    std::vector<std::string> lines() const { return log.messages("DownloadUtils"); }
    testhub::CapturedLog log;
    AppLogger logger{"DownloadUtils"};
};

// Four attempts have three pauses between them, hence three lines; the fourth failure is thrown
// without one.
TEST_F(WithRetryTest, BacksOffAndPassesUpTheLastFailure) {
    int runs = 0;
    EXPECT_THROW(ModelHub::withRetry("a.bin", 4, 1.0, logger,
                                     [&](int) {
                                         ++runs;
                                         std::rethrow_exception(urlError(Code::timedOut));
                                     }),
                 Error);
    EXPECT_EQ(runs, 4);
    EXPECT_THAT(lines(), ElementsAre(
        "Download attempt 1 for a.bin failed: url error. Retrying in 1.0s.",
        "Download attempt 2 for a.bin failed: url error. Retrying in 2.0s.",
        "Download attempt 3 for a.bin failed: url error. Retrying in 4.0s."));
}

// The hint of 45 is capped at 30 and beats the backoff of 1. A hint of 1 only equals the backoff,
// so the suffix is missing. After three failures the backoff is 4 and outweighs 0.5.
TEST_F(WithRetryTest, ServerHintsOnlyLengthenThePause) {
    struct Row {
        int failingAttempts;
        double hint;
        std::string lastLine;
    };
    const Row rows[] = {
        {1, 45, "Retrying in 30.0s (server Retry-After)."},
        {1, 1, "Retrying in 1.0s."},
        {3, 0.5, "Retrying in 4.0s."},
    };
    for (const auto& row : rows) {
        int value = ModelHub::withRetryResult("f", 4, 1.0, logger, [&](int attempt) {
            if (attempt <= row.failingAttempts)
                throw RetryPolicy::RetryAfterHint(wrap(DownloadError::rateLimited(429, "slow", "Hugging Face")),
                                                  row.hint);
            return attempt;
        });
        // The operation returns its attempt number, so this shows that the first run without a
        // failure ended the loop.
        EXPECT_EQ(value, row.failingAttempts + 1);
        // The log also holds lines from earlier rows and attempts, so only the newest one is
        // compared.
        EXPECT_THAT(lines().back(), ::testing::EndsWith(row.lastLine));
    }
}

TEST_F(WithRetryTest, PermanentFailuresAndTheLastAttemptAreNotLogged) {
    int runs = 0;
    auto fail404 = [&](int) {
        ++runs;
        throw DownloadError::downloadFailed("f", httpStatusError(404));
    };
    EXPECT_THROW(ModelHub::withRetry("f", 4, 1.0, logger, fail404), DownloadError);
    EXPECT_THROW(ModelHub::withRetry("f", 1, 1.0, logger, [](int) {
                     throw RetryPolicy::RetryAfterHint(wrap(DownloadError::rateLimited(503, "", "Hugging Face")), 3);
                 }),
                 DownloadError);  // the hint is unwrapped
    // Counts the first call alone: a 404 is not retried although four attempts were allowed. The
    // other lambdas do not touch `runs`.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(lines().empty());
    EXPECT_THROW(ModelHub::withRetry("f", 0, 1.0, logger, [](int) {}), std::invalid_argument);
}

TEST_F(WithRetryTest, CancellingDuringAPauseEndsAtOnce) {
    // Undoes the fixture's scaling, so the pause is a real 10 s and the time limit at the end
    // means something.
    RetryPolicy::setDelayScale(1.0);
    foundation::CancellationToken token;
    // Makes the token current on this thread, which is where pause() looks it up.
    foundation::CancellationScope scope(token);
    // The thread works on a copy of the token; cancelling it must reach the one in the scope.
    std::thread canceller([token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        token.cancel();
    });
    int runs = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ModelHub::withRetry("f", 4, 10.0, logger,
                                     [&](int) {
                                         ++runs;
                                         std::rethrow_exception(urlError(Code::timedOut));
                                     }),
                 foundation::CancellationError);
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    canceller.join();
    EXPECT_EQ(runs, 1);
    // The cancellation comes after about 50 ms. The 2 s limit leaves room for a slow machine, yet
    // lies far below the 10 s pause.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace velomir
