// The blank-span rescue's second pass failing, at its first model call or anywhere later: the
// live stream's state comes back, none of the pass's tokens stay, the chunk that closed the span
// is not decoded again, and the error reaches the caller. And the second pass's times past the
// span's end, clamped to it.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <tuple>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::blankrescuetest {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;
using testing::ScopedVariable;
using testing::ScratchFolder;

constexpr std::size_t kChunk = 17920, kWindow = 1280;
constexpr std::int64_t kHello = 0, kWorld = 1;

// "▁Hello" at frames 3 and 4, then again at 10 and 11: a repeat, blank to the live stream.
std::vector<float> repeatedHello() {
    std::vector<mlbundle::EouCell> cells;
    for (const std::int64_t cell : {3, 4, 10, 11}) cells.push_back({cell, std::size_t(kHello)});
    return mlbundle::eouScriptedAudio(cells, kChunk);
}

// A clock whose `failAt`-th reading throws: the chunk pipeline fails at that point of its work.
// failNext() moves the failure to the next reading.
class FailingClock final : public foundation::Clock {
public:
    explicit FailingClock(int failAt) : failAt_(failAt) {}
    std::chrono::system_clock::time_point now() const override { return {}; }
    double monotonicSeconds() const override {
        const int reading = ++readings_;
        if (reading == failAt_) throw std::runtime_error("the clock failed");
        return double(reading) / 1000;
    }
    void failNext() const { failAt_ = readings_ + 1; }

private:
    mutable std::atomic<int> failAt_;
    mutable std::atomic<int> readings_ = 0;
};

// The speculative setting is read when the recognizer is made: changed later, it changes no
// chunk's path. The batched joint gives no logits, so a chunk on the speculative path fails.
TEST(StreamingNemotronMultilingualBlankRescue, TheSpeculativeSettingIsReadWhenTheRecognizerIsMade) {
    ScratchFolder scratch;
    mlbundle::writeNemotronMultilingualBundles(
        scratch.path(), {.droppedModels = testing::modelsAllBut({"encoder", "decoder_joint", "decoder", "joint",
                                                                  "joint_noencproj_batched"}),
                         .droppedOutputs = {{"joint_noencproj_batched", {"logits"}}}});
    const auto chunk = mlbundle::eouScriptedAudio({{3, std::size_t(kHello)}}, kChunk);
    for (const auto& [atStart, later, fails] : {std::tuple{"false", "1", false}, std::tuple{"1", "false", true}}) {
        SCOPED_TRACE(atStart);
        ScopedVariable speculative("VELOMIR_ENABLE_SMART_SPECULATIVE", atStart);
        Manager manager;
        manager.loadModels(scratch.path());
        ::setenv("VELOMIR_ENABLE_SMART_SPECULATIVE", later, 1);
        if (fails)
            EXPECT_THROW(manager.processAudio(chunk), ASRError);
        else
            EXPECT_NO_THROW(manager.processAudio(chunk));
    }
}

TEST(StreamingNemotronMultilingualBlankRescue, AFailingSecondPassRestoresTheStreamAndKeepsNoTokenOfItsOwn) {
    ScratchFolder scratch;
    mlbundle::writeNemotronMultilingualBundles(scratch.path());
    const FailingClock clock(0);
    Manager manager(std::nullopt, coreml::statefulModelsSupported(), clock);
    manager.loadModels(scratch.path());
    // The live chunk has reported when its span closes: the clock fails from then on, in the
    // second pass of that span.
    int partials = 0;
    manager.setPartialCallback([&](const std::string&) {
        if (++partials == 1) clock.failNext();
    });
    const auto audio = repeatedHello();

    try {
        manager.processAudio(audio);
        FAIL() << "the second pass did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the clock failed");
    }
    EXPECT_EQ(manager.detectedBlankSpanCount(), 1);
    EXPECT_EQ(manager.blankRescueCount(), 0);
    EXPECT_EQ(partials, 1);
    EXPECT_EQ(manager.currentTranscript(), "Hello");
    ASSERT_EQ(manager.tokenTimings().size(), 1u);
    EXPECT_DOUBLE_EQ(manager.tokenTimings()[0].startTime, 0.24);
    EXPECT_EQ(manager.chunkCount(), 1);
    EXPECT_EQ(manager.processedChunks(), 1);
    EXPECT_EQ(manager.pendingSampleCount(), 0u);
    const auto state = manager.streamState();
    EXPECT_EQ(state.lastToken, kHello);
    EXPECT_EQ(std::int64_t(state.cacheLen->value(0)), 8);

    // The live stream goes on from where it was: its time base, callback and decoder state.
    const auto next = mlbundle::eouScriptedAudio({{2, std::size_t(kWorld)}}, kChunk);
    manager.processAudio(next);
    EXPECT_EQ(partials, 2);
    EXPECT_EQ(manager.currentTranscript(), "Hello world");
    ASSERT_EQ(manager.tokenTimings().size(), 2u);
    EXPECT_DOUBLE_EQ(manager.tokenTimings()[1].startTime, 1.28);
    EXPECT_EQ(manager.processedChunks(), 2);
}

// The second pass decodes two chunks, the span's and one of silence; failing at each clock
// reading in turn fails it at every stage of both, so also after its first chunk committed the
// recovered token.
TEST(StreamingNemotronMultilingualBlankRescue, AFailureAnywhereInTheSecondPassTakesBackWhatThePassCommitted) {
    ScratchFolder scratch;
    mlbundle::writeNemotronMultilingualBundles(scratch.path());
    ScopedVariable speculative("VELOMIR_ENABLE_SMART_SPECULATIVE", nullptr);
    const auto audio = repeatedHello();
    int liveFailures = 0, passFailures = 0;
    for (int failAt = 1;; ++failAt) {
        ASSERT_LT(failAt, 200) << "every run failed";
        const FailingClock clock(failAt);
        Manager manager(std::nullopt, coreml::statefulModelsSupported(), clock);
        manager.loadModels(scratch.path());
        try {
            manager.processAudio(audio);
        } catch (const std::runtime_error& error) {
            ASSERT_STREQ(error.what(), "the clock failed");
            if (manager.detectedBlankSpanCount() == 0) {
                ++liveFailures;  // the live chunk failed before its span closed
                continue;
            }
            ++passFailures;
            EXPECT_EQ(manager.blankRescueCount(), 0) << failAt;
            EXPECT_EQ(manager.currentTranscript(), "Hello") << failAt;
            ASSERT_EQ(manager.tokenTimings().size(), 1u) << failAt;
            EXPECT_DOUBLE_EQ(manager.tokenTimings()[0].startTime, 0.24) << failAt;
            EXPECT_EQ(manager.chunkCount(), 1) << failAt;
            EXPECT_EQ(manager.processedChunks(), 1) << failAt;
            const auto state = manager.streamState();
            EXPECT_EQ(state.lastToken, kHello) << failAt;
            EXPECT_EQ(std::int64_t(state.cacheLen->value(0)), 8) << failAt;
            continue;
        }
        // The first run to get through: the pass recovered the repeat.
        EXPECT_EQ(manager.currentTranscript(), "Hello Hello");
        EXPECT_EQ(manager.blankRescueCount(), 1);
        break;
    }
    // More readings in the pass than in the one live chunk: the pass failed in its second chunk too.
    EXPECT_GT(liveFailures, 0);
    EXPECT_GT(passFailures, liveFailures);
}

// "▁Hello" at frame 3 (the live stream's last token), a loud hum at frames 10 and 11 that no token
// hears, then "▁Hello" again at frame 13, quiet to a threshold of 0.2. The span ends with frame 11;
// its second pass, from a fresh state, hears frame 13's "▁Hello" (to the live stream a repeat) and
// places it at the span's end. The threshold is read once per process: the run has one of its own.
TEST(StreamingNemotronMultilingualBlankRescue, SecondPassTimesPastTheSpanEndAreClampedToIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder scratch;
    mlbundle::writeNemotronMultilingualBundles(scratch.path());
    auto audio = mlbundle::eouScriptedAudio({{3, std::size_t(kHello)}, {13, std::size_t(kHello)}}, kChunk);
    // 100 Hz under a raised cosine over both windows: RMS above 0.3 in each, nothing in a token's band.
    const std::size_t humStart = 10 * kWindow, humLength = 2 * kWindow;
    for (std::size_t n = 0; n < humLength; ++n) {
        const double phase = 2 * std::numbers::pi * double(n);
        audio[humStart + n] += float(0.9 * (0.5 - 0.5 * std::cos(phase / double(humLength))) *
                                     std::sin(phase * 100 / 16000));
    }
    const auto run = [&] {
        ::setenv("VELOMIR_RESCUE_RMS_THRESHOLD", "0.2", 1);
        Manager manager;
        manager.loadModels(scratch.path());
        manager.processAudio(audio);
        std::string heard = manager.currentTranscript() + " recovered " + std::to_string(manager.blankRescueCount());
        for (const auto& timing : manager.tokenTimings())
            heard += " " + foundation::fixedDecimal(timing.startTime, 2) + "-" + foundation::fixedDecimal(timing.endTime, 2);
        std::fprintf(stderr, "heard %s\n", heard.c_str());
        // The child runs the test afresh (threadsafe style) and leaves by exit: its folder goes now.
        std::error_code ignored;
        std::filesystem::remove_all(scratch.path(), ignored);
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("heard Hello Hello recovered 1 0.24-0.32 0.96-1.04\n"));
}

}  // namespace
}  // namespace velomir::blankrescuetest
