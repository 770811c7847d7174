#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedSetTest.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Slot;

// The encoder of this set is told its audio is empty unless the full-mel-length policy
// overrides what the preprocessor reported: every actual-length decode comes back empty.
using RecoveryTest = testing::ScriptedSetTest<(1 << 30)>;

const std::vector<float>& speechWindow() {
    static const auto samples = testing::scriptedSamples(
        ASRConstants::maxModelSamples, {{2, Slot::hel}, {3, Slot::lo}, {5, Slot::world}});
    return samples;
}

TEST_F(RecoveryTest, AConfidentRetryOfAudibleAudioIsKeptWithItsState) {
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf(AsrModelVersion::v3));
    testing::LogCapture log("ASR");
    TdtDecoderState state(2);
    const auto [hypothesis, encoderLength] =
        manager.runInferencePassWithRecovery(speechWindow(), 48000, std::nullopt, state);
    EXPECT_THAT(hypothesis.ySequence, ElementsAre(100, 101, 102));
    EXPECT_EQ(encoderLength, 187);  // the full mel length
    EXPECT_THAT(log.messages(),
                ElementsAre("Empty decode of 3.0 s of speech recovered with the encoderFull length policy (#909): 3 tokens"));
    // The caller continues from the retry's state, not the empty first pass's.
    EXPECT_EQ(state.lastToken, 102);
    EXPECT_EQ(state.hiddenState, hypothesis.decState->hiddenState);
}

TEST_F(RecoveryTest, EmptyDecodesThatAreNotWorthARetryComeBackAsTheyAre) {
    struct Row {
        const char* name;
        AsrModelVersion version;
        std::vector<float> samples;
        int validSamples;
        bool retries = true;  // the window's own say
    };
    const Row rows[] = {
        {"silence", AsrModelVersion::v3, std::vector<float>(ASRConstants::maxModelSamples, 0.0f), 48000},
        {"quiet", AsrModelVersion::v3, std::vector<float>(ASRConstants::maxModelSamples, 0.002f), 48000},
        {"under two seconds", AsrModelVersion::v3, speechWindow(), 31999},
        {"v2 set", AsrModelVersion::v2, speechWindow(), 48000},
        {"tdtJa set", AsrModelVersion::tdtJa, speechWindow(), 48000},
        {"a window that asks for no retry", AsrModelVersion::v3, speechWindow(), 48000, false},
    };
    for (const auto& row : rows) {
        AsrManager manager(ASRConfig::defaultConfig(), modelsOf(row.version));
        testing::LogCapture log("ASR");
        TdtDecoderState state(2);
        const auto [hypothesis, encoderLength] = manager.runInferencePassWithRecovery(
            row.samples, row.validSamples, std::nullopt, state, {.retriesEmptyDecode = row.retries});
        EXPECT_THAT(hypothesis.ySequence, IsEmpty()) << row.name;
        EXPECT_EQ(encoderLength, 0) << row.name;
        EXPECT_THAT(log.messages(), IsEmpty()) << row.name;
    }
}

TEST_F(RecoveryTest, TokensSetAsideBeforeTheSuppressionFrameMakeADecodeNotEmpty) {
    // An ordinary set: the first pass finds the tokens, but all before frame 10 are set aside.
    audiofixtures::TemporaryFolder folder;
    AsrManager manager(ASRConfig::defaultConfig(), testing::makeScriptedModelSet(folder.path(), AsrModelVersion::v3, 1));
    testing::LogCapture log("ASR");
    TdtDecoderState state(2);
    const auto [hypothesis, encoderLength] =
        manager.runInferencePassWithRecovery(speechWindow(), 48000, std::nullopt, state, {.suppressBeforeFrame = 10});
    EXPECT_THAT(hypothesis.ySequence, IsEmpty());
    EXPECT_THAT(hypothesis.suppressedTokens, ElementsAre(100, 101, 102));
    EXPECT_EQ(encoderLength, 48000);  // the first pass's
    EXPECT_THAT(log.messages(), IsEmpty());
}

// A recording inside one window but longer than a piece is decoded in pieces while it is recorded,
// and a piece takes an empty decode as empty. Where every piece gave no token on audible speech,
// the window is decoded whole with the retries of an empty chunk, so the words a shorter
// recording's window would recover are not lost; a quiet one stays empty.
TEST_F(RecoveryTest, ARecordingWhosePiecesGaveNoTokenIsDecodedWholeWithItsRetries) {
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf(AsrModelVersion::v3));
    const auto speech = testing::scriptedSamples(160000, {{10, Slot::hel}, {40, Slot::lo}, {90, Slot::world}});
    TdtDecoderState windowState(2);
    const auto window = manager.transcribeSamples(speech, windowState);
    ASSERT_EQ(window.text, "Hello world");
    const ChunkProcessor::DecodedChunks none;
    {
        testing::LogCapture log("ChunkProcessor");
        TdtDecoderState state(2);
        const auto recording = manager.transcribeSamples(speech, state, std::nullopt, &none);
        EXPECT_EQ(recording.text, window.text);
        EXPECT_THAT(log.messages(), ::testing::Contains("A recording's pieces gave no token: its window decoded whole"));
    }
    TdtDecoderState state(2);
    const auto quiet = manager.transcribeSamples(std::vector<float>(160000, 0.002f), state, std::nullopt, &none);
    EXPECT_EQ(quiet.text, "");
}

}  // namespace
}  // namespace velomir
