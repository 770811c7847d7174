/*
 * Checks the streaming step of VadManager by playing short probability timelines through a
 * scripted model and comparing the emitted events with positions worked out by hand. Each call's
 * returned state is passed into the next, as a real caller must do. The table test covers
 * thresholds, padding and pauses through a shared helper, while the later tests call the manager
 * directly for state, times and errors.
 */
#include "Velomir/VAD/VadManager.hpp"

#include "Velomir/VAD/ScriptedVadModel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

using Kind = VadStreamEvent::Kind;

// The chunk index says when an event was emitted and sampleIndex where it was placed. They are
// checked apart because an end is reported only after the pause has lasted long enough, yet points
// back near the pause's beginning.
struct Expected {
    std::size_t chunk;
    Kind kind;
    std::int64_t sampleIndex;
};

// Feeds one chunk per probability (the scripted model reads it back) and collects the events.
std::vector<Expected> eventsFor(const std::vector<float>& probabilities,
                                const VadSegmentationConfig& config, float threshold = 0.5f,
                                std::size_t chunkLength = 4096) {
    VadManager manager({threshold}, makeScriptedVadModel());
    auto state = VadManager::makeStreamState();
    std::vector<Expected> events;
    for (std::size_t k = 0; k < probabilities.size(); ++k) {
        const std::vector<float> chunk(chunkLength, probabilities[k]);
        const auto result = manager.processStreamingChunk(chunk, state, config);
        if (result.event) events.push_back({k, result.event->kind, result.event->sampleIndex});
        // Without this hand-over every chunk would count as the first of a new stream.
        state = result.state;
    }
    return events;
}

// Comparing the vectors finds this operator through the type's namespace, as GoogleTest finds
// PrintTo for its failure messages, so both have to stay beside Expected.
bool operator==(const Expected& a, const Expected& b) {
    return a.chunk == b.chunk && a.kind == b.kind && a.sampleIndex == b.sampleIndex;
}
void PrintTo(const Expected& e, std::ostream* out) {
    *out << "{chunk " << e.chunk << (e.kind == Kind::speechStart ? " start " : " end ") << e.sampleIndex << "}";
}

VadSegmentationConfig withSilence(double seconds) {
    VadSegmentationConfig config;
    config.minSilenceDuration = seconds;
    return config;
}

// Setting the end threshold also moves the start threshold, which then no longer comes from the
// manager: 0.3 gives 0.45.
VadSegmentationConfig withEndThreshold(float threshold) {
    VadSegmentationConfig config;
    config.negativeThreshold = threshold;
    return config;
}

TEST(VadStreaming, HysteresisPaddingAndMinimumSilence) {
    struct Case {
        const char* name;
        std::vector<float> probabilities;
        VadSegmentationConfig config;
        float threshold;
        std::vector<Expected> events;
    };
    // Chunks are 4096 samples, the padding is 1600 and the default minimum silence 12000. In the
    // configured case 0.31 is not below 0.3, so the pause is marked by 0.29 at 16384; chunk 6 ends
    // at 28672, 12288 later, and the end lands at 16384 + 1600 - 4096 = 13888. In the cancelled
    // case the second pause is marked at 20480 and has lasted only 8192 when the input stops, so
    // no end appears.
    const Case cases[] = {
        // Start at 12288 - 1600 - 4096; pause from 20480; end once it lasts 12000 samples.
        {"worked timeline", {0.1f, 0.1f, 0.9f, 0.4f, 0.2f, 0.2f, 0.2f, 0.2f}, {}, 0.5f,
         {{2, Kind::speechStart, 6592}, {7, Kind::speechEnd, 17984}}},
        {"first chunk starts at 0", {0.9f}, {}, 0.5f, {{0, Kind::speechStart, 0}}},
        {"equal to on starts, equal to off never arms an end", {0.5f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f}, {},
         0.5f, {{0, Kind::speechStart, 0}}},
        {"no minimum silence ends at once", {0.9f, 0.9f, 0.1f}, withSilence(0), 0.5f,
         {{0, Kind::speechStart, 0}, {2, Kind::speechEnd, 8192 + 1600}}},
        {"probabilities between the thresholds keep counting the pause",
         {0.9f, 0.1f, 0.4f, 0.4f, 0.1f}, {}, 0.5f,
         {{0, Kind::speechStart, 0}, {4, Kind::speechEnd, 4096 + 1600}}},
        {"speech cancels a pause", {0.9f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f}, {}, 0.5f,
         {{0, Kind::speechStart, 0}}},
        {"the wake listener's 0.4 s pause", {0.9f, 0.1f, 0.1f, 0.1f}, withSilence(0.4), 0.5f,
         {{0, Kind::speechStart, 0}, {3, Kind::speechEnd, 4096 + 1600}}},
        // End threshold 0.3 gives start threshold 0.45, whatever the manager's 0.9.
        {"configured end threshold", {0.44f, 0.46f, 0.31f, 0.29f, 0.2f, 0.2f, 0.2f},
         withEndThreshold(0.3f), 0.9f, {{1, Kind::speechStart, 2496}, {6, Kind::speechEnd, 13888}}},
        {"start threshold capped at 1", {0.99f, 1.0f}, withEndThreshold(0.95f), 0.5f,
         {{1, Kind::speechStart, 4096 - 1600}}},
        {"not a number changes nothing", {0.9f, 0.1f, NAN, NAN, 0.1f}, {}, 0.5f,
         {{0, Kind::speechStart, 0}, {4, Kind::speechEnd, 4096 + 1600}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eventsFor(c.probabilities, c.config, c.threshold), c.events) << c.name;
}

TEST(VadStreaming, StatePositionsAndTimes) {
    VadManager manager({0.5f}, makeScriptedVadModel());
    auto state = VadManager::makeStreamState();
    // Chunks of 1000 samples show that the position counts the samples actually fed, not a fixed
    // chunk size.
    const std::vector<float> quiet(1000, 0.1f);
    state = manager.processStreamingChunk(quiet, state).state;
    state = manager.processStreamingChunk(quiet, state).state;
    EXPECT_EQ(state.processedSamples, 2000);
    // The value 2 after two calls shows that the model's state went through both steps.
    EXPECT_EQ(state.modelState.hiddenState[0], 2.0f);

    for (auto [resolution, time] : {std::pair{1, 0.4}, {2, 0.41}}) {
        auto stream = VadManager::makeStreamState();
        // Two quiet chunks put the loud one at sample 8192, far enough in that subtracting the
        // padding is not clamped to 0.
        for (int k = 0; k < 2; ++k)
            stream = manager.processStreamingChunk(std::vector<float>(4096, 0.1f), stream).state;
        const auto result =
            manager.processStreamingChunk(std::vector<float>(4096, 0.9f), stream, {}, true, resolution);
        // Stops the test here when there is no event, since the next lines dereference it.
        ASSERT_TRUE(result.event);
        EXPECT_EQ(result.event->sampleIndex, 6592);
        EXPECT_DOUBLE_EQ(*result.event->time, time);
        EXPECT_TRUE(result.state.triggered);
    }
    const auto noTime = manager.processStreamingChunk(std::vector<float>(4096, 0.9f), VadStreamState{});
    EXPECT_FALSE(noTime.event->time);
}

TEST(VadStreaming, FailedChunksAndBadSettingsLeaveTheStateAlone) {
    VadManager unloaded({}, nullptr);
    // The default settings pass validation, so this error comes from the chunk step, which has no
    // model to run.
    EXPECT_THROW(unloaded.processStreamingChunk({}, VadStreamState{}), VadError);
    VadManager manager({}, makeScriptedVadModel());
    VadSegmentationConfig bad;
    bad.minSilenceDuration = -1;
    // The negative silence is rejected before the empty chunk is looked at, hence invalid_argument
    // although a model is present.
    EXPECT_THROW(manager.processStreamingChunk({}, VadStreamState{}, bad), std::invalid_argument);
}

}  // namespace
}  // namespace velomir
