#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedSetTest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Slot;

using StreamingChunkTest = testing::ScriptedSetTest<0>;

// Ids of the scripted vocabulary: ▁Hel, lo, ▁world, ".", ▁again.
constexpr int kHel = 100, kLo = 101, kWorld = 102, kAgain = 104;

TEST_F(StreamingChunkTest, TheFirstWindowIsToldItsOwnLengthAndKeptWhole) {
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    TdtDecoderState state(2);
    const auto result = manager.transcribeStreamingChunk(
        testing::scriptedSamples(16000, {{2, Slot::hel}, {3, Slot::lo}, {5, Slot::world}}), state, {}, std::nullopt, 0, false);
    EXPECT_THAT(result.tokens, ElementsAre(kHel, kLo, kWorld));
    EXPECT_THAT(result.timestamps, ElementsAre(2, 3, 5));
    EXPECT_EQ(result.confidences.size(), 3u);
    EXPECT_EQ(result.encoderLength, 13);  // 16,000 samples told as themselves; the partial frame counts
    EXPECT_EQ(result.droppedPreviousCount, 0);
}

TEST_F(StreamingChunkTest, SeamsRemoveWhatTheWindowRepeats) {
    // The stream so far: "Hello world", the last word at global frame 120; the window starts at
    // global frame 100, so the restarted decoder sets aside what it hears before window frame 15.
    const std::vector<int> previous = {kHel, kLo, kWorld};
    const std::vector<int> previousFrames = {110, 111, 120};
    struct Row {
        const char* name;
        std::vector<testing::ScriptedToken> window;
        std::optional<std::vector<int>> previousFrames;
        std::vector<int> tokens;
        std::vector<int> timestamps;
        std::vector<std::string> seamLines;
    };
    const Row rows[] = {
        {"the last word decoded again",
         {{10, Slot::hel}, {11, Slot::lo}, {20, Slot::world}, {24, Slot::again}},
         previousFrames, {kAgain}, {24},
         {"Window seam: dropped 0 trailing previous token(s), 1 leading current token(s)"}},
        // Heard before the boundary (set aside at global frame 112), so the later "world" is
        // a new one; the set-aside frames must be global for the seam to see that.
        {"the last word already set aside",
         {{12, Slot::world}, {26, Slot::world}, {30, Slot::again}},
         previousFrames, {kWorld, kAgain}, {26, 30}, {}},
        // Without frames: no restart, and the token seam matches ids alone.
        {"no previous frames",
         {{2, Slot::lo}, {3, Slot::world}, {5, Slot::again}},
         std::nullopt, {kAgain}, {5}, {}},
    };
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    for (const auto& row : rows) {
        testing::LogCapture log("ASR");
        TdtDecoderState state(2);
        const auto result = manager.transcribeStreamingChunk(testing::scriptedSamples(ASRConstants::maxModelSamples, row.window),
                                                             state, previous, row.previousFrames, 100, false);
        EXPECT_EQ(result.tokens, row.tokens) << row.name;
        EXPECT_EQ(result.timestamps, row.timestamps) << row.name;
        EXPECT_EQ(result.confidences.size(), row.tokens.size()) << row.name;
        EXPECT_EQ(result.droppedPreviousCount, 0) << row.name;
        std::vector<std::string> seamLines;
        for (const auto& line : log.messages())
            if (line.starts_with("Window seam")) seamLines.push_back(line);
        EXPECT_EQ(seamLines, row.seamLines) << row.name;
    }
}

TEST_F(StreamingChunkTest, AWindowWithEarlierTokensRestartsTheDecoder) {
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    TdtDecoderState state(2);
    state.lastToken = kLo;  // what a carried state would feed first
    state.timeJump = 40;    // and where it would start
    const auto result = manager.transcribeStreamingChunk(
        testing::scriptedSamples(ASRConstants::maxModelSamples, {{3, Slot::again}, {50, Slot::world}}), state,
        {kHel, kLo}, std::vector<int>{0, 1}, 0, false);
    // One word only before: the fallback anchors at frame 1, so the restarted decoder reads
    // from frame 0 and keeps frame 3.
    EXPECT_THAT(result.tokens, ElementsAre(kAgain, kWorld));
    EXPECT_EQ(state.lastToken, kWorld);
}

}  // namespace
}  // namespace velomir
