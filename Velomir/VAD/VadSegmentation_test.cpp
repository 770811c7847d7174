/*
 * Checks the cutting of probability sequences into speech ranges, first on speechRanges directly
 * and then through VadManager with a scripted model. The table gives one probability per window of
 * 4096 samples and expects half-open sample ranges, so each expected number can be worked out by
 * hand. The other tests cover refused settings, the wording of the refusals and the text form of
 * the defaults.
 */
#include "Velomir/VAD/VadManager.hpp"
#include "Velomir/VAD/VadSpeechRanges.hpp"

#include "Velomir/VAD/ScriptedVadModel.hpp"

#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace VadSegmentation {
// Placed in the namespace of SampleRange, outside the unnamed one, because GoogleTest finds it by
// argument-dependent lookup. A failing case then prints ranges such as "[0, 5696)".
void PrintTo(const SampleRange& range, std::ostream* out) {
    *out << "[" << range.start << ", " << range.end << ")";
}
}  // namespace VadSegmentation

namespace {

using VadSegmentation::SampleRange;
using VadSegmentation::speechRanges;

// Applies one change to the defaults. The parameter is a plain function pointer, so the lambdas
// passed in cannot capture anything.
VadSegmentationConfig config(void (*change)(VadSegmentationConfig&)) {
    VadSegmentationConfig c;
    change(c);
    return c;
}

TEST(SpeechRanges, CutsPadsAndSplitsProbabilitySequences) {
    struct Case {
        const char* name;
        std::vector<float> probabilities;
        std::int64_t total;
        VadSegmentationConfig config;
        std::vector<SampleRange> ranges;
    };
    // It lies below the derived end threshold of 0.35 and above the split threshold of 0.3.
    const float q = 0.32f;  // a pause, but too loud to be a preferred split point
    // The start threshold is 0.5 and the default padding 1600 samples. With a minimum silence of
    // 0.768 s, or 12288 samples, the pause begins at 4096 and reaches that length at the window at
    // 16384. This closes the speech [0, 4096), padded to 5696; the next speech starts at 20480,
    // padded back to 18880.
    const Case cases[] = {
        {"one window, clamped both ends", {0.9f}, 4096, {}, {{0, 4096}}},
        {"nothing reaches the start threshold", {0.1f, 0.2f, 0.49f}, 12288, {}, {}},
        {"speech running at the end runs to the end", {0.9f, 0.9f}, 5000, {}, {{0, 5000}}},
        // Pauses grow by whole windows: 12288 samples end it at the fourth quiet window...
        {"pause of exactly the minimum silence", {0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.9f}, 24576,
         config([](auto& c) { c.minSilenceDuration = 0.768; }), {{0, 5696}, {18880, 24576}}},
        // ...and one sample more needs a fifth, which speech reaches first.
        {"pause one sample short", {0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.9f}, 24576,
         config([](auto& c) { c.minSilenceDuration = 0.769; }), {{0, 24576}}},
        {"single window of speech kept at the minimum", {0.9f, 0.1f, 0.1f, 0.1f, 0.1f}, 20480,
         config([](auto& c) { c.minSpeechDuration = 0.256; }), {{0, 5696}}},
        {"single window of speech dropped below it", {0.9f, 0.1f, 0.1f, 0.1f, 0.1f}, 20480,
         config([](auto& c) { c.minSpeechDuration = 0.257; }), {}},
        {"a narrow gap is shared between both paddings", {0.9f, 0.1f, 0.9f}, 12288,
         config([](auto& c) { c.minSilenceDuration = 0; c.speechPadding = 0.2; }),
         {{0, 6144}, {6144, 12288}}},
        {"a wide gap gets full padding", {0.9f, 0.1f, 0.9f}, 12288,
         config([](auto& c) { c.minSilenceDuration = 0; }), {{0, 5696}, {6592, 12288}}},
        // The speech outgrows 16704 samples; it is cut at the quiet pause [8192, 16384).
        {"split at the quiet pause", {0.9f, 0.9f, 0.2f, 0.2f, 0.9f, 0.9f, 0.9f, 0.9f}, 32768,
         config([](auto& c) { c.maxSpeechDuration = 1.5; }), {{0, 9792}, {14784, 32768}}},
        {"no quiet pause: the longest", {0.9f, q, q, 0.9f, q, 0.9f, 0.9f, 0.9f}, 32768,
         config([](auto& c) { c.maxSpeechDuration = 1.75; }), {{0, 5696}, {10688, 32768}}},
        {"no quiet pause: the latest", {0.9f, q, q, 0.9f, q, 0.9f, 0.9f, 0.9f}, 32768,
         config([](auto& c) {
             // 1.75 s is 28000 samples; less one window and two paddings that leaves 20704, first
             // exceeded at the window at 24576. The pauses by then are [4096, 12288) and [16384,
             // 20480). Taking the latest cuts at 16384 and resumes at 20480, and padding makes
             // that 17984 and 18880.
             c.maxSpeechDuration = 1.75;
             c.useMaxPossibleSilenceAtMaxSpeech = false;
         }),
         {{0, 17984}, {18880, 32768}}},
        {"no pause at all: closed at the current window", {0.9f, 0.9f, 0.9f, 0.9f, 0.4f, 0.9f}, 24576,
         config([](auto& c) { c.maxSpeechDuration = 1.0; }), {{0, 13888}, {18880, 24576}}},
        {"no limit never splits", std::vector<float>(10, 0.9f), 40960,
         config([](auto& c) { c.maxSpeechDuration = std::numeric_limits<double>::infinity(); }),
         {{0, 40960}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speechRanges(c.probabilities, c.total, c.config, 0.5f), c.ranges) << c.name;
}

TEST(SpeechRanges, RefusesSettingsOutOfRange) {
    using Change = void (*)(VadSegmentationConfig&);
    // Each entry breaks a single setting and leaves the rest at their defaults, so the exception
    // can only come from that one.
    const std::pair<const char*, Change> bad[] = {
        {"split threshold", [](auto& c) { c.silenceThresholdForSplit = 1.5f; }},
        {"min speech", [](auto& c) { c.minSpeechDuration = -0.1; }},
        {"min silence", [](auto& c) { c.minSilenceDuration = NAN; }},
        {"padding", [](auto& c) { c.speechPadding = -1; }},
        {"offset", [](auto& c) { c.negativeThresholdOffset = -0.1f; }},
        {"silence at max", [](auto& c) { c.minSilenceAtMaxSpeech = -1; }},
        {"max speech", [](auto& c) { c.maxSpeechDuration = 0; }},
        {"end threshold", [](auto& c) { c.negativeThreshold = 1.2f; }},
        {"huge duration", [](auto& c) { c.speechPadding = 1e300; }},
    };
    // The call goes through speechRanges and not validate(), which shows that the cutter checks
    // its settings itself.
    for (const auto& [name, change] : bad)
        EXPECT_THROW(speechRanges(std::vector<float>{0.9f}, 4096, config(change), 0.5f),
                     std::invalid_argument)
            << name;
    EXPECT_NO_THROW(VadSegmentationConfig::defaults().validate());
}

TEST(VadSegmentation, SegmentsSecondsAndAudioFromTheModel) {
    VadManager manager({0.5f}, makeScriptedVadModel());
    std::vector<float> samples(4096, 0.9f);
    // resize only fills the new elements, so the first window stays at 0.9 and four windows of 0.1
    // follow.
    samples.resize(4096 * 5, 0.1f);

    const auto segments = manager.segmentSpeech(samples);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_DOUBLE_EQ(segments[0].startTime, 0.0);
    // The default pause of 0.75 s is 12000 samples. The fourth quiet window starts 12288 samples
    // after the pause began, so the speech ends at 4096 and gets 1600 samples of padding.
    EXPECT_DOUBLE_EQ(segments[0].endTime, 5696.0 / 16000);
    EXPECT_EQ(segments[0].sampleCount(), 5696);

    const auto audio = manager.segmentSpeechAudio(samples);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0], std::vector<float>(samples.begin(), samples.begin() + 5696));

    EXPECT_TRUE(manager.segmentSpeech({}).empty());
    // With an end threshold the start threshold follows it, not the manager's.
    VadSegmentationConfig lowered;
    lowered.negativeThreshold = 0.2f;
    // 0.4 lies between the two start thresholds: above 0.2 + 0.15 = 0.35 with the lowered
    // settings, below the manager's 0.5 with the default ones.
    std::vector<float> soft(4096 * 2, 0.4f);
    EXPECT_EQ(manager.segmentSpeech(soft, lowered).size(), 1u);
    EXPECT_TRUE(manager.segmentSpeech(soft).empty());
}

TEST(SpeechRanges, RefusalsNameTheSettingAndItsValue) {
    using SegmentationCase = testing::ConfigRefusalCase<VadSegmentationConfig>;
    // Each case pairs a change with the pieces of text that the refusal has to contain.
    testing::expectConfigRefusals<std::invalid_argument>(
        VadSegmentationConfig::defaults(),
        std::vector<SegmentationCase>{
            {[](auto& c) { c.silenceThresholdForSplit = 1.5f; },
             {"VadSegmentationConfig.silenceThresholdForSplit must be in [0, 1], got 1.5"}},
            {[](auto& c) { c.minSilenceDuration = NAN; }, {"minSilenceDuration", "got nan"}},
            {[](auto& c) { c.negativeThreshold = 1.2f; }, {"negativeThreshold", "got 1.2"}},
            {[](auto& c) { c.speechPadding = 1e300; }, {"speechPadding must be below 1e12 seconds, got 1e+300"}},
            {[](auto& c) { c.maxSpeechDuration = 2e12; }, {"maxSpeechDuration", "got 2000000000000.0"}},
        });
    auto unlimited = VadSegmentationConfig::defaults();
    // 2e12 seconds is refused above although infinity passes: only infinity means "no limit", and
    // a huge finite value would still be converted to samples.
    unlimited.maxSpeechDuration = INFINITY;
    EXPECT_NO_THROW(unlimited.validate());
    // Pins the order, the number format and the defaults together, so changing a default value
    // means changing this text too.
    EXPECT_EQ(VadSegmentationConfig::defaults().describe(),
              "minSpeechDuration=0.15, minSilenceDuration=0.75, maxSpeechDuration=14.0, speechPadding=0.1, "
              "silenceThresholdForSplit=0.3, negativeThreshold=none, negativeThresholdOffset=0.15, "
              "minSilenceAtMaxSpeech=0.098, useMaxPossibleSilenceAtMaxSpeech=true");
}

}  // namespace
}  // namespace velomir
