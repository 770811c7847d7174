/*
 * Checks the confidence and timing arithmetic of AsrManager on hand-made token lists, without
 * running a recognizer. The fixture initializes a manager with a four-piece vocabulary alone,
 * which is all these methods look up. Expected times depend on the emission delay in the process
 * environment, so tests that compare times set or remove it through a guard that restores the old
 * value. Because that environment is shared, these tests must not run beside others in threads of
 * one process.
 */
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace velomir {
namespace {

using ::testing::ElementsAre;

// Sets TDT_EMISSION_DELAY_FRAMES (or removes it) for one test.
class EmissionDelay {
public:
    // The old value is copied into a string before the change, since setenv may invalidate the
    // pointer getenv returned.
    explicit EmissionDelay(const char* value) {
        if (const char* old = std::getenv(kName)) previous_ = old;
        if (value) ::setenv(kName, value, 1);
        else ::unsetenv(kName);
    }
    // Runs also when an ASSERT leaves the test early, so no later test inherits the delay.
    ~EmissionDelay() {
        if (previous_) ::setenv(kName, previous_->c_str(), 1);
        else ::unsetenv(kName);
    }

private:
    static constexpr const char* kName = "TDT_EMISSION_DELAY_FRAMES";
    std::optional<std::string> previous_;
};

struct TimingsTest : ::testing::Test {
    TimingsTest() {
        AsrModels vocabularyOnly;
        // Id 5 carries the word boundary marker that timings show as a space; id 4 and all above 5
        // are unknown.
        vocabularyOnly.vocabulary = {{1, "a"}, {2, "b"}, {3, "c"}, {5, "\u2581hello"}};
        manager.initialize(vocabularyOnly);
    }
    std::vector<std::pair<double, double>> times(const std::vector<TokenTiming>& timings) {
        std::vector<std::pair<double, double>> result;
        for (const auto& timing : timings) result.emplace_back(timing.startTime, timing.endTime);
        return result;
    }
    AsrManager manager;
};

// Compares a (start, end) pair with a small tolerance, because multiples of 0.08 are not exact in
// binary.
MATCHER_P2(Span, start, end, "") {
    return std::abs(arg.first - start) < 1e-9 && std::abs(arg.second - end) < 1e-9;
}

TEST_F(TimingsTest, ConfidenceIsTheClampedMeanOrAFixedFallback) {
    struct Row {
        int count;
        bool isEmpty;
        std::vector<float> confidences;
        float expected;
    };
    // In order: an empty text overrides a mean of 0.9, a plain mean, a mean of 0.05 raised to 0.1,
    // and a mean of 1.5 cut to 1.0.
    const Row rows[] = {
        {3, true, {0.9f, 0.9f, 0.9f}, 0.1f},
        {3, false, {0.9f, 0.8f, 1.0f}, 0.9f},
        {2, false, {0.05f, 0.05f}, 0.1f},
        {2, false, {1.5f, 1.5f}, 1.0f},
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(manager.calculateConfidence(row.count, row.isEmpty, row.confidences), row.expected);

    // Two confidences for three tokens are a mismatch, which must give 0.5 and exactly one
    // warning.
    testing::LogCapture log("ASR");
    EXPECT_FLOAT_EQ(manager.calculateConfidence(3, false, {0.9f, 0.9f}), 0.5f);
    EXPECT_THAT(log.messages(), ElementsAre("Expected token confidences but got none - this should not happen"));
}

TEST_F(TimingsTest, TokensAreOrderedByFrameAndTimedOnTheFrameGrid) {
    // Removes the variable, so the times below rest on the default delay of one frame whatever the
    // caller's environment holds.
    EmissionDelay delay(nullptr);
    const auto sorted = manager.createTokenTimings({1, 2, 3}, {5, 3, 3}, {0.1f, 0.2f, 0.3f}, {});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].tokenId, 2);  // frame 3, first given
    EXPECT_EQ(sorted[1].tokenId, 3);
    EXPECT_EQ(sorted[2].tokenId, 1);

    // No durations: a token ends where the next starts.
    EXPECT_THAT(times(manager.createTokenTimings({1, 2}, {0, 10}, {1, 1}, {})),
                ElementsAre(Span(0.0, 0.72), Span(0.72, 0.80)));
    // Durations: the first lasts two frames, the second (0, last) one frame.
    EXPECT_THAT(times(manager.createTokenTimings({1, 2}, {4, 6}, {1, 1}, {2, 0})),
                ElementsAre(Span(0.24, 0.40), Span(0.40, 0.48)));
    // A short durations list shortens the result; mismatched frames give nothing.
    EXPECT_EQ(manager.createTokenTimings({1, 2, 3}, {1, 2, 3}, {1, 1, 1}, {1}).size(), 1u);
    EXPECT_TRUE(manager.createTokenTimings({1, 2}, {1}, {1, 1}, {}).empty());
}

TEST_F(TimingsTest, EmissionDelayComesFromTheEnvironmentOnEveryCall) {
    // The token is at frame 10: delay 0 gives 10 * 0.08 = 0.80, delay -2 gives 12 * 0.08 = 0.96,
    // and a delay of 1, also the fallback for text that is no number, gives 9 * 0.08 = 0.72.
    const std::pair<const char*, double> rows[] = {{"0", 0.80}, {"-2", 0.96}, {"abc", 0.72}, {"", 0.72}, {"+1", 0.72}};
    for (const auto& [value, start] : rows) {
        EmissionDelay delay(value);
        const auto timings = manager.createTokenTimings({1}, {10}, {1}, {});
        ASSERT_EQ(timings.size(), 1u);
        EXPECT_NEAR(timings[0].startTime, start, 1e-9) << value;
    }
}

TEST_F(TimingsTest, TextsAreDisplayPiecesOrTheIdForUnknownTokens) {
    // An id missing from the vocabulary still gets a timing, so the result keeps one entry per
    // token.
    const auto timings = manager.createTokenTimings({8192, 5}, {1, 2}, {0.5f, 0.6f}, {});
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[0].token, "token_8192");
    EXPECT_EQ(timings[1].token, " hello");
    EXPECT_FLOAT_EQ(timings[1].confidence, 0.6f);
}

}  // namespace
}  // namespace velomir
