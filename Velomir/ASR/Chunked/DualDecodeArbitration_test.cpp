/*
 * Checks the plan choice on a table of hand-made statistics, then runs whole recognitions of noise
 * through the arbitration path with a scripted recognizer. The fixture scripts a known word
 * sequence, captures the log in memory and records progress, so the recognition tests can compare
 * the text, the number of decodes and the reported fractions, and two of them the probe's log
 * line. Each test calls recognize once, because it appends to the fixture's words and progress.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Foundation/SystemLog.hpp"
#include "Velomir/ASR/Chunked/DualDecodeProbe.hpp"
#include "Velomir/ASR/Chunked/testdata/ScriptedRecognizer.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/ASR/Chunked/testdata/ChunkTestAudio.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

using testing::noise;
using testing::processorOver;

using chunked::DualDecodeProbe;
using testing::RecognizerScript;
using testing::ScriptedRecognizer;

// The same value that PlanTally::meanConfidence gives for a plan without tokens.
constexpr float noTokens = -std::numeric_limits<float>::infinity();

TEST(DualDecodeProbe, ChoosesAPlan) {
    struct Case {
        const char* name;
        // Filled in the order countA, countB, countC, the three confidences, ratioB, ratioC,
        // agreementC; choice() does not read the counts.
        DualDecodeProbe probe;
        char plan;
    };
    // The first case passes every condition for C: 1.2 is at least 1.15, 0.8 at least 0.75, and
    // 0.82 lies within 0.03 of 0.8. In the fifth, 0.8 + 0.001 exceeds 0.8005, so B's lead is too
    // small.
    const Case cases[] = {
        {"regular grid finds more, confirmed", {10, 10, 12, 0.8f, 0.8f, 0.82f, 1.0f, 1.2f, 0.8f}, 'C'},
        {"C-agree 0.74 is not enough", {10, 10, 12, 0.8f, 0.8f, 0.82f, 1.0f, 1.2f, 0.74f}, 'A'},
        {"C confidence too far off", {10, 10, 12, 0.8f, 0.8f, 0.84f, 1.0f, 1.2f, 0.9f}, 'A'},
        {"B/A exactly 0.6, B more confident", {10, 6, 10, 0.8f, 0.9f, 0.8f, 0.6f, 1.0f, 1.0f}, 'B'},
        {"B/A exactly 0.9, B barely more confident", {10, 9, 10, 0.8f, 0.8005f, 0.8f, 0.9f, 1.0f, 1.0f}, 'A'},
        {"B/A below 0.6", {10, 5, 10, 0.8f, 0.99f, 0.8f, 0.5f, 1.0f, 1.0f}, 'A'},
        {"B/A above 0.9", {10, 10, 10, 0.8f, 0.99f, 0.8f, 1.0f, 1.0f, 1.0f}, 'A'},
        {"plan A without tokens", {0, 5, 7, noTokens, 0.9f, 0.9f, 1.0f, 1.0f, 1.0f}, 'A'},
    };
    for (const Case& c : cases) EXPECT_EQ(c.probe.choice(), c.plan) << c.name;
}

class DualDecodeArbitrationTest : public ::testing::Test {
protected:
    // The sink is shared by the whole process, so the earlier one is kept and put back in
    // TearDown.
    void SetUp() override { previous = foundation::SystemLog::setSink(memory); }
    void TearDown() override { foundation::SystemLog::setSink(previous); }

    std::string probeLine() const {
        for (const auto& entry : memory->entries())
            if (entry.message.starts_with("[dual-decode probe]")) return entry.message;
        return {};
    }

    // Recognizes `samples` on the arbitration path with a word every 5 frames.
    ASRResult recognize(std::vector<float> samples) {
        ChunkProcessor processor;
        // The size has to be read before the next line moves the samples away.
        processor.totalSamples = int64_t(samples.size());
        processor.sampleSource = std::make_shared<const ArrayAudioSampleSource>(std::move(samples));
        // Words fall at frames 2, 7, 12 and so on. 200000 samples hold 156 whole frames, which
        // gives 31 words, the last at frame 152.
        for (int k = 0; 2 + 5 * k < processor.totalSamples / 1280; ++k)
            words.push_back("w" + std::to_string(k));
        testing::scriptWords(*script, words, 2, 5);
        script->dualDecodeArbitration = true;
        script->edgeLossFrames = 3;
        ScriptedRecognizer recognizer(script);
        return processor.process(recognizer, std::chrono::system_clock::now(),
                                 [&](double fraction) { progress.push_back(fraction); },
                                 std::nullopt);
    }

    std::string text() const {
        std::string joined;
        for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
        return joined;
    }

    std::shared_ptr<foundation::MemorySystemLog> memory = std::make_shared<foundation::MemorySystemLog>();
    std::shared_ptr<foundation::SystemLogSink> previous;
    std::shared_ptr<RecognizerScript> script = std::make_shared<RecognizerScript>();
    std::vector<std::string> words;
    std::vector<double> progress;
};

TEST_F(DualDecodeArbitrationTest, SingleChunkHasNoProbe) {
    const ASRResult result = recognize(noise(200000, 0.05f));
    EXPECT_EQ(result.text, text());
    // 200000 samples fit in one span of 239360, so no chunk is probed: the tallies print as empty
    // and the ratios keep their defaults.
    EXPECT_EQ(probeLine(), "[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) "
                           "C=(n=0, conf=-inf) B/A=1.0 C/A=1.0 C-agree=1.0 -> A");
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->maxInFlight, 1);
}

TEST_F(DualDecodeArbitrationTest, TenChunksProbeThreeAndDecodeTheRestOnce) {
    // Even noise: all three plans start where the regular grid does, so no probe decodes twice.
    const ASRResult result = recognize(noise(2000000, 0.05f));
    EXPECT_EQ(result.text, text());
    // Chunk 0, three probed chunks and the six after them.
    EXPECT_EQ(script->calls.size(), 10u);
    EXPECT_TRUE(probeLine().ends_with(" B/A=1.0 C/A=1.0 C-agree=1.0 -> A")) << probeLine();
    // The first chunk reports 0.1; the three probed chunks are reported together as 0.4, then each
    // remaining chunk adds a tenth.
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}));
    EXPECT_EQ(script->maxInFlight, 1);
}

TEST_F(DualDecodeArbitrationTest, PlansThatDifferAreEachDecoded) {
    // A silent frame at 150 moves plan A's second start to it. Plan B, seeing speech right
    // after it and loud audio at both chunk ends, keeps the grid start like plan C; neither
    // equals plan A, so chunk 1 is decoded three times, chunk 2 (the same in all plans) once.
    std::vector<float> samples = noise(500000, 0.05f);
    // Clears samples 190720 to 193279, which are frames 149 and 150. No scripted word starts
    // there; the nearest are at frames 147 and 152.
    std::fill(samples.begin() + 149 * 1280, samples.begin() + 151 * 1280, 0.0f);
    const ASRResult result = recognize(samples);
    EXPECT_EQ(result.text, text());
    EXPECT_EQ(script->calls.size(), 5u);
    // With three chunks, probing covers both that follow the first, so a single report takes
    // progress from a third to 1.0.
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3.0, 1.0}));
}

}  // namespace
}  // namespace velomir
