/*
 * Drives the synthesizer from text to samples against four scripted Core ML models, then checks
 * what those models were handed and what came out. `tokenAt` names the token to favour at a step:
 * step 0 is the prefill, and later steps are decode calls counted by the size of `currentLengths`.
 * A `ScriptedNano` keeps its records from one run to the next, so a test that reuses one also sees
 * the earlier entries. The expected numbers rest on 6 conditioning rows, one start-of-speech row,
 * three silence tokens and 960 samples a speech token.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoManager.hpp"
#include "Velomir/TTS/Chatterbox/testdata/ChatterboxFailures.hpp"
#include "tools/mlbundle/ChatterboxNanoBundles.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/testdata/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Nano = ChatterboxNanoConstants;

const auto nanoF32 = MLMultiArrayDataType::float32;

// A lead of 30 over zeros makes the seeded draw land on the scripted token. A token outside the
// vocabulary leaves the row flat.
std::shared_ptr<MLMultiArray> oneHotLogits(int hot) {
    auto array = MLMultiArray::make({1, Nano::speechVocabularySize}, nanoF32);
    if (hot >= 0 && hot < Nano::speechVocabularySize) array->data<float>()[hot] = 30;
    return array;
}

// Zeros are enough because the scripted models read no embeddings; only the shapes matter.
ChatterboxTable zeroTable(std::int64_t rows, std::int64_t cols) {
    return {rows, cols, std::vector<float>(static_cast<std::size_t>(rows * cols), 0.0f)};
}

// Built on first use and shared by the tests. The constructor reads all three files before it
// returns, so the folder need not outlive the lambda.
std::shared_ptr<const ChatterboxNanoTokenizer> nanoTokenizer() {
    static const auto tokenizer = [] {
        const testing::ScratchFolder folder;
        foundation::writeFileAtomically(folder.path() / "vocab.json", mlbundle::chatterboxNanoVocabJSON());
        foundation::writeFileAtomically(folder.path() / "merges.txt", mlbundle::chatterboxNanoMerges());
        foundation::writeFileAtomically(folder.path() / "added_tokens.json", mlbundle::chatterboxNanoAddedTokensJSON());
        return std::make_shared<const ChatterboxNanoTokenizer>(
            folder.path() / "vocab.json", folder.path() / "merges.txt", folder.path() / "added_tokens.json");
    }();
    return tokenizer;
}

// The four models scripted: the prefill and each decode call offer the token
// `tokenAt(step)` (step 0 for the prefill); the calls are recorded.
struct ScriptedNano {
    // Must be set before `run`: an empty std::function throws when the prefill calls it.
    std::function<int(int step)> tokenAt;
    // Counts toward the prefill length: conditioning rows + text tokens + 1.
    std::int64_t conditioning = 6;
    // These tokens take places in the flow bucket and so lower the number of speech tokens that
    // fit.
    std::int64_t promptTokens = 3;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;
    // The `cur_len` of the decode calls; its size doubles as the step number given to `tokenAt`.
    std::vector<int> currentLengths;
    std::vector<int> prefillLengths;
    // The whole padded token row of a flow call; `flowLengths` holds how much of it is filled.
    std::vector<std::vector<std::int32_t>> flowTokens;
    std::vector<int> flowLengths;
    float firstPhase = 0;
    std::int64_t vocoderSamples = -1;  // the output's length, 480 T when negative

    // The backends capture `this` and write into its records, so the script must stay in place and
    // outlive the synthesizer it returns.
    ChatterboxNanoSynthesizer synthesizer() {
        // Shared by all scripts, since nothing in it depends on their fields; the voice does and
        // is made anew.
        static const auto tables = [] {
            auto made = std::make_shared<ChatterboxTables::Nano>();
            made->textEmb = zeroTable(400, Nano::hiddenSize);  // every id the tokenizer gives is below 400
            made->speechEmb = zeroTable(Nano::speechVocabularySize, Nano::hiddenSize);
            return made;
        }();
        auto voice = std::make_shared<ChatterboxTables::Voice>();
        voice->condEmb = zeroTable(conditioning, Nano::hiddenSize);
        voice->promptTokens = std::vector<std::int32_t>(static_cast<std::size_t>(promptTokens), 7);
        // Two mel frames a token, which at 480 samples a frame gives the 960 samples a token
        // expected below.
        voice->promptFeat = zeroTable(2 * promptTokens, 80);
        voice->embedding = std::vector<float>(192, 0.0f);

        ChatterboxNanoModels models;
        models.capacity = capacity;
        models.tables = tables;
        models.voice = voice;
        models.tokenizer = nanoTokenizer();
        coreml::MLModelDescription prefill, decode, flow, vocoder;
        models.prefill = coreml::MLModel::make(
            coreml::makeFunctionBackend(prefill, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
                prefillLengths.push_back(in.featureValue("input_len")->multiArrayValue()->data<std::int32_t>()[0]);
                // Two layers of two values in one row. The first value ends up in `kv_k_0`, so
                // putting the prefill length there lets the decode script check that its state
                // came from this prefill.
                auto keys = MLMultiArray::make({1, 4}, nanoF32);
                keys->data<float>()[0] = float(prefillLengths.back());
                return std::map<std::string, MLFeatureValue>{
                    {"logits", MLFeatureValue(oneHotLogits(tokenAt(0)))},
                    {"kv_k", MLFeatureValue(keys)},
                    {"kv_v", MLFeatureValue(MLMultiArray::make({1, 4}, nanoF32))}};
            }));
        // Names, layer count and size must agree with the `cacheLayout` set at the end of this
        // method.
        for (int l = 0; l < 2; ++l)
            for (const char* kind : {"kv_k_", "kv_v_"}) {
                const std::string name = kind + std::to_string(l);
                decode.stateDescriptionsByName[name] =
                    coreml::multiArrayFeature(name, {2}, MLMultiArrayDataType::float16);
            }
        models.decode = coreml::MLModel::make(
            coreml::makeFunctionBackend(decode, [this](const coreml::MLFeatureProvider& in, coreml::MLState* state) {
                // Recorded before `tokenAt` is asked, so the first decode call is step 1.
                currentLengths.push_back(in.featureValue("cur_len")->multiArrayValue()->data<std::int32_t>()[0]);
                // Half floats hold whole numbers up to 2048 exactly, so lengths up to 512 can be
                // compared for equality.
                EXPECT_EQ(state->buffer("kv_k_0").value(0), double(prefillLengths.back()));
                return std::map<std::string, MLFeatureValue>{
                    {"logits", MLFeatureValue(oneHotLogits(tokenAt(int(currentLengths.size()))))}};
            }));
        models.flow = coreml::MLModel::make(
            coreml::makeFunctionBackend(flow, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
                const auto tokens = in.featureValue("tokens")->multiArrayValue();
                flowTokens.emplace_back(tokens->data<std::int32_t>(), tokens->data<std::int32_t>() + tokens->count());
                flowLengths.push_back(in.featureValue("token_len")->multiArrayValue()->data<std::int32_t>()[0]);
                return std::map<std::string, MLFeatureValue>{
                    {"mel", MLFeatureValue(MLMultiArray::make({1, 80, melFrameCapacity(this->capacity)}, nanoF32))}};
            }));
        models.vocoder = coreml::MLModel::make(
            coreml::makeFunctionBackend(vocoder, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
                firstPhase = in.featureValue("phase_vec")->multiArrayValue()->data<float>()[0];
                // By default the output fills the capacity however few tokens were spoken, which
                // leaves the cut to the synthesizer.
                const std::int64_t count =
                    vocoderSamples < 0 ? std::int64_t{480} * melFrameCapacity(this->capacity) : vocoderSamples;
                auto audio = MLMultiArray::make({1, count}, nanoF32);
                // With a constant 1, the returned samples show the fade's gain directly.
                std::fill(audio->data<float>(), audio->data<float>() + count, 1.0f);
                return std::map<std::string, MLFeatureValue>{{"audio", MLFeatureValue(audio)}};
            }));
        ChatterboxNanoSynthesizer made{models};
        made.cacheLayout = {"kv_k_", "kv_v_", 2, 2};
        return made;
    }

    ChatterboxNanoSynthesizer::Result run(const std::string& text) { return synthesizer().synthesize(text, 1, {}); }
};

TEST(ChatterboxNanoSynthesizer, AStopAfterFiveSpeechTokensGivesEightTokensOfFadedAudio) {
    ScriptedNano scripted;
    // Seven draws: 6561 is drawn and fed back but left out of the speech, and 6562 stops. The five
    // that remain and three silence tokens make eight.
    const std::vector<int> offered{10, 11, 6561, 12, 13, 14, 6562};
    scripted.tokenAt = [&](int step) { return offered[std::size_t(step)]; };
    const auto result = scripted.run("a");  // "A", "." : two text tokens
    const int length = 6 + 2 + 1;
    EXPECT_EQ(scripted.prefillLengths, std::vector<int>{length});
    // Draw i is fed at position 9 + i, so six draws take 9 to 14; the stop token is counted but
    // not fed.
    EXPECT_EQ(scripted.currentLengths,
              (std::vector<int>{length, length + 1, length + 2, length + 3, length + 4, length + 5}));
    EXPECT_EQ(result.sampledTokenCount, 7);
    EXPECT_EQ(result.speechTokenCount, 8);
    // The standard bucket has 500 places: 3 prompt, 5 speech and 3 silence tokens fill 11, and the
    // rest stay zero.
    std::vector<std::int32_t> tokens(500, 0);
    const std::vector<std::int32_t> filled{7, 7, 7, 10, 11, 12, 13, 14, 4299, 4299, 4299};
    std::copy(filled.begin(), filled.end(), tokens.begin());
    EXPECT_EQ(scripted.flowTokens, std::vector<std::vector<std::int32_t>>{tokens});
    EXPECT_EQ(scripted.flowLengths, std::vector<int>{3 + 8});
    EXPECT_EQ(scripted.firstPhase, 0.0f);
    // 8 tokens × 960 samples, cut from the vocoder's longer output.
    ASSERT_EQ(result.samples.size(), 7680u);
    EXPECT_EQ(result.samples[479], 0.0f);
    EXPECT_EQ(result.samples[480], 0.0f);
    EXPECT_LT(result.samples[700], result.samples[800]);
    EXPECT_EQ(result.samples[959], 1.0f);
    EXPECT_EQ(result.samples.back(), 1.0f);

    ScriptedNano shortAudio;
    shortAudio.tokenAt = [&](int step) { return offered[std::size_t(step)]; };
    // Fewer samples than the 7680 the tokens call for: all 700 are kept, and the fade is not
    // squeezed to fit, so the last sample is still on its way up.
    shortAudio.vocoderSamples = 700;
    const auto faded = shortAudio.run("a").samples;
    ASSERT_EQ(faded.size(), 700u);
    EXPECT_EQ(faded[479], 0.0f);
    EXPECT_GT(faded[699], 0.0f);
    EXPECT_LT(faded[699], 1.0f);
}

TEST(ChatterboxNanoSynthesizer, TheCapacitysFlowBucketBoundsTheSpeech) {
    const auto never = [](int step) { return step % 6000; };  // never the stop token
    ScriptedNano standard;
    standard.promptTokens = 150;
    standard.tokenAt = never;
    const auto error = testing::chatterboxErrorOf([&] { standard.run("a"); });
    // 500 places − 150 prompt tokens − 3 silence tokens leave 347, so the 348th speech token fails
    // at once, before the flow model runs.
    EXPECT_EQ(error, ChatterboxError::generationTooLong(348, 347));
    EXPECT_STREQ(error.what(),
                 "Generated 348 speech tokens but the usable budget is 347 "
                 "\u2248 13.9 s of audio (the flow bucket "
                 "minus the voice's prompt tokens); split the text or load "
                 "ChatterboxNanoOutputCapacity.extended "
                 "(Nano only)");
    EXPECT_EQ(standard.currentLengths.size(), 347u);  // the 348th is never fed
    EXPECT_TRUE(standard.flowLengths.empty());

    ScriptedNano extended;
    extended.promptTokens = 150;
    extended.capacity = ChatterboxNanoOutputCapacity::extended;
    // Steps 0 to 399 speak, giving 400 + 3 tokens; the extended bucket would take 1000 − 150 − 3 =
    // 847 before the silence.
    extended.tokenAt = [](int step) { return step < 400 ? step : Nano::stopOfSpeechToken; };
    const auto result = extended.run("a");
    EXPECT_EQ(result.speechTokenCount, 403);
    EXPECT_EQ(extended.flowTokens.front().size(), 1000u);
    EXPECT_EQ(result.samples.size(), 403u * 960);

    ScriptedNano endless;  // the draw limit ends a generation that never stops
    endless.promptTokens = 1;
    endless.capacity = ChatterboxNanoOutputCapacity::extended;
    // Odd steps offer a token that is dropped from the speech, so 1000 draws yield only 500
    // tokens. That stays under the budget of 1000 − 1 − 3 = 996 and lets the draw limit end the
    // run.
    endless.tokenAt = [](int step) { return step % 2 ? Nano::startOfSpeechToken : 5; };
    const auto drawn = endless.run("a");
    EXPECT_EQ(drawn.sampledTokenCount, 1000);
    EXPECT_EQ(drawn.speechTokenCount, 500 + 3);
    // Draw 0 is fed at position 9, so draw 999 is fed at 1008, although nothing is drawn after it.
    EXPECT_EQ(endless.currentLengths.back(),
              9 + 999);  // L + the last draw's index
}

TEST(ChatterboxNanoSynthesizer, FailuresNameWhatWentWrong) {
    ScriptedNano scripted;
    scripted.tokenAt = [](int) { return Nano::stopOfSpeechToken; };
    EXPECT_EQ(testing::chatterboxErrorOf([&] { scripted.run("a"); }),
              ChatterboxError::processingFailed("no speech tokens generated"));
    // The prefill's own logits already gave the stop token, so no decode call was made.
    EXPECT_TRUE(scripted.currentLengths.empty());
    // Letters and the period, one token each: 511 − C tokens fill the window, one
    // more is too many.
    const std::string fits(std::size_t(511 - 6 - 1), 'a');
    // One speech token and three silence tokens give the count of 4.
    scripted.tokenAt = [](int step) { return step == 0 ? 1 : Nano::stopOfSpeechToken; };
    EXPECT_EQ(scripted.run(fits).speechTokenCount, 4);
    // 6 conditioning rows + 505 text tokens + 1 start row fill the window exactly.
    EXPECT_EQ(scripted.prefillLengths.back(), 512);
    EXPECT_EQ(testing::chatterboxErrorOf([&] { scripted.run(fits + "a"); }),
              ChatterboxError::textTooLong(512 - 6, 511 - 6));
}

TEST(ChatterboxNanoSynthesizer, AnEmptyTextSpeaksTheFixedSentence) {
    ScriptedNano scripted;
    scripted.tokenAt = [](int step) { return step == 0 ? 1 : Nano::stopOfSpeechToken; };
    scripted.run("");
    // The sentence is already in cleaned form, so encoding it directly gives the ids the
    // synthesizer uses.
    const auto sentence = nanoTokenizer()->encode("You need to add some text for me to talk.");
    EXPECT_EQ(scripted.prefillLengths, std::vector<int>{6 + int(sentence.size()) + 1});
}

}  // namespace
}  // namespace velomir
