/*
 * Runs the manager's inference pass over scripted audio and checks what the length policies,
 * language hints and encoder input helpers do to it. Samples are marked at chosen frames, the
 * scripted models turn the marks into tokens, and the encoder length and token timestamps that
 * come back reveal what each stage was told. The helpers for encoder inputs, mel length and
 * padding are called directly, without running a model. Where a helper should leave its input
 * alone, the tests compare pointers, so an equal copy would fail.
 */
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedSetTest.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Slot;

// The set reports the audio_length it was told as its encoder length, so a pass shows both
// the length the preprocessor saw and (through the tokens kept) the frames decoded.
using InferencePassTest = testing::ScriptedSetTest<1>;

// Runs one window under different policies, checking the told length apart from the frames
// decoded. With 79 frames the token at 77 is kept and the one at 78 is not; 75 frames end at 73,
// and 40 frames end at 38.
TEST_F(InferencePassTest, LengthPoliciesSetTheToldLengthAndTheFramesDecoded) {
    // A token is kept when its frame and the next one lie within the decoded frames, so the
    // last kept token at frame F - 2 shows F frames.
    const auto samples = testing::scriptedSamples(
        ASRConstants::maxModelSamples,
        {{23, Slot::hel}, {38, Slot::lo}, {73, Slot::world}, {77, Slot::again}, {78, Slot::fullStop}});
    struct Row {
        const char* name;
        int validSamples;
        std::optional<int> validFrames;
        int policy;
        // The expected encoder length. Under encoderFull it is the mel's frame count, 187, because
        // that policy overwrites "mel_length" before the encoder sees it.
        int toldLength;
        std::vector<int> keptFrames;
    };
    using P = DecodeLengthPolicy;
    const Row rows[] = {
        {"actual", 100000, std::nullopt, 0, 100000, {23, 38, 73, 77}},            // 79 frames
        {"trimmed", 100000, std::nullopt, P::trimmedTail, 96000, {23, 38, 73}},   // 75 frames
        {"trimmed to 2 s", 33000, std::nullopt, P::trimmedTail, 32000, {23}},     // 25 frames
        {"whole window", 100000, std::nullopt, P::preprocessorFull, 240000, {23, 38, 73, 77}},
        {"whole window, trimmed", 100000, std::nullopt, P::preprocessorFull | P::trimmedTail, 240000, {23, 38, 73}},
        {"given frames", 100000, 40, 0, 100000, {23, 38}},
        {"given frames ignored when trimmed", 100000, 40, P::trimmedTail, 96000, {23, 38, 73}},
        {"full mel length", 100000, std::nullopt, P::encoderFull, 187, {23, 38, 73, 77}},
    };
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    for (const auto& row : rows) {
        // A fresh state for each row, so that nothing decoded under one policy carries into the
        // next.
        TdtDecoderState state(2);
        const auto [hypothesis, encoderLength] =
            manager.runInferencePass(samples, row.validSamples, row.validFrames, row.policy, state, {.startFrame = 0});
        EXPECT_EQ(encoderLength, row.toldLength) << row.name;
        EXPECT_THAT(hypothesis.timestamps, ElementsAreArray(row.keptFrames)) << row.name;
    }
    // Frame 77 starts at sample 98560, inside the stretch from 96000 to 100000 that the trimmed
    // rows clear in their own copy.
    EXPECT_EQ(samples[77 * 1280 + Slot::again], 1.0f);  // the caller's window is never changed
}

// The v3 row expects no message at all, while the other versions must each explain why the hint is
// ignored.
TEST_F(InferencePassTest, LanguageHintsReachOnlyTheScriptFilteringDecoder) {
    const std::pair<AsrModelVersion, std::vector<std::string>> rows[] = {
        {AsrModelVersion::v3, {}},
        {AsrModelVersion::v2,
         {"Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is v2."}},
        {AsrModelVersion::tdtJa,
         {"Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic only; "
          "Japanese output is always kept."}},
    };
    const auto samples = testing::scriptedSamples(ASRConstants::maxModelSamples, {{3, Slot::hel}});
    for (const auto& [version, lines] : rows) {
        AsrManager manager(ASRConfig::defaultConfig(), modelsOf(version));
        // Begun after the manager is built, so the messages compared come from the pass. The match
        // is exact: an extra line, such as the one for falling back to the whole window, would
        // fail it.
        testing::LogCapture log("ASR");
        TdtDecoderState state(2);
        manager.runInferencePass(samples, 12800, std::nullopt, 0, state, {.language = Language::english});
        EXPECT_EQ(log.messages(), lines) << name(version);
    }
}

TEST_F(InferencePassTest, AnEncoderInputFoundNowhereIsNamedWithWhatWasThere) {
    coreml::MLModelDescription description;
    for (const char* input : {"mel", "mel_length", "x"})
        description.inputDescriptionsByName.emplace(input, coreml::multiArrayFeature(input, {1}, coreml::MLMultiArrayDataType::int32));
    // Only the description matters here; buildEncoderInput never runs the model, so its backend
    // can return nothing.
    auto encoder = coreml::MLModel::make(coreml::makeFunctionBackend(description, [](const auto&, auto*) {
        return std::map<std::string, coreml::MLFeatureValue>{};
    }));
    auto array = [] { return coreml::MLFeatureValue(coreml::MLMultiArray::make({1}, coreml::MLMultiArrayDataType::int32)); };
    // Listed out of order, while the expected message names them in ascending order.
    auto primary = std::make_shared<coreml::MLDictionaryFeatureProvider>(
        std::map<std::string, coreml::MLFeatureValue>{{"mel_length", array()}, {"mel", array()}});
    coreml::MLDictionaryFeatureProvider fallback({{"audio_signal", array()}, {"audio_length", array()}});
    try {
        AsrManager::buildEncoderInput(*encoder, primary, fallback);
        FAIL() << "built an input without x";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(),
                  "Missing required encoder input: x. Available inputs: mel, mel_length, fallback inputs: "
                  "audio_length, audio_signal");
    }
    // With every input at hand the preprocessor output itself is handed on.
    description.inputDescriptionsByName.erase("x");
    auto complete = coreml::MLModel::make(coreml::makeFunctionBackend(description, [](const auto&, auto*) {
        return std::map<std::string, coreml::MLFeatureValue>{};
    }));
    // Pointer equality: the very same provider comes back, not a rebuilt one.
    EXPECT_EQ(AsrManager::buildEncoderInput(*complete, primary, fallback), primary);
}

TEST_F(InferencePassTest, FullMelLengthIsTheMelsFrameCount) {
    using coreml::MLMultiArray;
    const auto f32 = coreml::MLMultiArrayDataType::float32, i32 = coreml::MLMultiArrayDataType::int32;
    auto melLength = MLMultiArray::make({1}, i32);
    // Differs from the mel's 7 frames, so the replaced value can be told from the original.
    melLength->setValue(0, 3);
    auto input = std::make_shared<coreml::MLDictionaryFeatureProvider>(std::map<std::string, coreml::MLFeatureValue>{
        {"mel", coreml::MLFeatureValue(MLMultiArray::make({1, 4, 7}, f32))}, {"mel_length", coreml::MLFeatureValue(melLength)}});
    const auto marked = AsrManager::markFullMelLength(input);
    EXPECT_EQ(marked->featureValue("mel_length")->multiArrayValue()->value(0), 7);
    EXPECT_EQ(melLength->value(0), 3);  // the preprocessor's own array is left alone

    // With two dimensions there is no third one to read a frame count from, so the input must come
    // back untouched.
    auto flat = std::make_shared<coreml::MLDictionaryFeatureProvider>(std::map<std::string, coreml::MLFeatureValue>{
        {"mel", coreml::MLFeatureValue(MLMultiArray::make({4, 7}, f32))}, {"mel_length", coreml::MLFeatureValue(melLength)}});
    EXPECT_EQ(AsrManager::markFullMelLength(flat), flat);
}

TEST(PadToWholeFramesTest, PadsOnlyWithinOneWindow) {
    struct Row {
        int count;
        bool enabled;
        int expected;
    };
    // 1281 grows to two frames and 239000 to 187 frames, 239360 samples. 239361 would pass the
    // window's limit, 2560 is already whole, and the disabled row keeps its length.
    const Row rows[] = {{1281, true, 2560}, {239361, true, 239361}, {2560, true, 2560}, {1281, false, 1281}, {239000, true, 239360}};
    for (const auto& row : rows) {
        const auto [samples, length] = AsrManager::padToWholeFrames(std::vector<float>(size_t(row.count), 1.0f), row.enabled);
        EXPECT_EQ(length, row.expected) << row.count;
        EXPECT_EQ(samples.size(), size_t(row.expected));
        // The input is all ones, so a last sample of zero shows that silence was added at the end.
        EXPECT_EQ(samples.back(), length == row.count ? 1.0f : 0.0f);
    }
}

}  // namespace
}  // namespace velomir
