/*
 * Runs whole synthesis requests against four function-backed models whose outputs a test scripts,
 * then compares the recorded calls with the expected token, position and length arithmetic. The
 * prefill answers step 0 and decode call n answers step n. The first key cache value carries the
 * prompt length from the prefill into the decode state, so that handover is checked along the way.
 * Records last as long as the script object, across several runs, so a test that needs decode
 * steps counted from 1 takes a new one.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/testdata/ChatterboxFailures.hpp"
#include "tools/mlbundle/ChatterboxBundles.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using C = ChatterboxConstants;

constexpr std::int64_t conditioning = 4, promptTokens = 3;
const auto f32 = MLMultiArrayDataType::float32;

// The rows are identical, and an index outside the width writes nothing. Equal logits rows leave
// classifier-free guidance no difference to amplify, so the scripted token stays the favourite.
std::shared_ptr<MLMultiArray> oneHotRows(std::int64_t rows, std::int64_t width, std::int64_t hot, float value) {
    auto array = MLMultiArray::make({rows, width}, f32);
    for (std::int64_t r = 0; r < rows; ++r)
        if (hot >= 0 && hot < width) array->data<float>()[r * width + hot] = value;
    return array;
}

ChatterboxTable zeros(std::int64_t rows, std::int64_t cols) {
    return {rows, cols, std::vector<float>(static_cast<std::size_t>(rows * cols), 0.0f)};
}

// The four models scripted: the prefill and each decode call offer the token `tokenAt(step)`
// (step 0 for the prefill) and attention on the first text column; the calls are recorded.
struct ScriptedChatterbox {
    std::function<int(int step)> tokenAt;
    std::vector<int> currentLengths;
    std::vector<int> flowLengths;
    int prefillCalls = 0;
    bool prefillLeavesOutValues = false;
    // Half floats per layer in the decode state and, times two layers, in each prefill cache
    // output. The cache layout's own 4 does not follow it, so another value here makes the two
    // disagree.
    std::int64_t stateValues = 4;

    // The model functions capture `this`, so the script must outlive the synthesizer and stay at
    // the same address. Changes to tokenAt reach models already built, while the state's shapes
    // are fixed here from stateValues.
    ChatterboxSynthesizer synthesizer() {
        // Built once and shared by all scripts: 2454 + 8194 + 256 + 1024 rows of 1024 floats come
        // to about 49 MB.
        static const auto tables = [] {
            auto made = std::make_shared<ChatterboxTables>();
            made->textEmb = zeros(C::textVocabularySize, C::hiddenSize);
            made->speechEmb = zeros(C::speechVocabularySize, C::hiddenSize);
            made->textPos = zeros(C::prefillWindow, C::hiddenSize);
            made->speechPos = zeros(C::cachePositions, C::hiddenSize);
            return made;
        }();
        auto voice = std::make_shared<ChatterboxTables::Voice>();
        voice->condEmb = zeros(conditioning, C::hiddenSize);
        voice->promptTokens = std::vector<std::int32_t>(promptTokens, 7);
        voice->promptFeat = zeros(2 * promptTokens, 80);
        voice->embedding = std::vector<float>(192, 0.0f);

        ChatterboxModels models;
        models.tables = tables;
        models.voice = voice;
        models.tokenizer = std::make_shared<const ChatterboxTokenizer>(
            ChatterboxTokenizer::fromJSON(mlbundle::chatterboxTokenizerJSON()));

        coreml::MLModelDescription prefill, decode, flow, vocoder;
        prefill.inputDescriptionsByName["inputs_embeds"] =
            coreml::multiArrayFeature("inputs_embeds", {2, 256, 1024}, f32);
        prefill.inputDescriptionsByName["input_len"] =
            coreml::multiArrayFeature("input_len", {1}, MLMultiArrayDataType::int32);
        models.prefill = coreml::MLModel::make(
            coreml::makeFunctionBackend(prefill, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
                ++prefillCalls;
                const auto length = in.featureValue("input_len")->multiArrayValue()->data<std::int32_t>()[0];
                // Two layers lie end to end in each cache output. The prompt length sits at index
                // 0 of kv_k and so belongs in kv_k_0[0]; integers such as 11 and 256 are exact as
                // half floats.
                std::map<std::string, MLFeatureValue> out{
                    {"logits", MLFeatureValue(oneHotRows(2, C::speechVocabularySize, tokenAt(0), 30))},
                    {"align_attn", MLFeatureValue(oneHotRows(6, 1024, conditioning, 1))},
                    {"kv_k", MLFeatureValue(oneHotRows(1, 2 * stateValues, 0, float(length)))}};
                if (!prefillLeavesOutValues) out["kv_v"] = MLFeatureValue(oneHotRows(1, 2 * stateValues, 1, 2));
                return out;
            }));
        for (int l = 0; l < 2; ++l)
            for (const char* kind : {"kv_k_", "kv_v_"}) {
                const std::string name = kind + std::to_string(l);
                decode.stateDescriptionsByName[name] =
                    coreml::multiArrayFeature(name, {stateValues}, MLMultiArrayDataType::float16);
            }
        decode.inputDescriptionsByName["inputs_embeds"] = coreml::multiArrayFeature("inputs_embeds", {2, 1, 1024}, f32);
        decode.inputDescriptionsByName["cur_len"] =
            coreml::multiArrayFeature("cur_len", {1}, MLMultiArrayDataType::int32);
        models.decode = coreml::MLModel::make(
            coreml::makeFunctionBackend(decode, [this](const coreml::MLFeatureProvider& in, coreml::MLState* state) {
                const int length = in.featureValue("cur_len")->multiArrayValue()->data<std::int32_t>()[0];
                currentLengths.push_back(length);
                // Holds on each call because the scripted decode never writes to its state. A zero
                // or stale value means the prefill's cache was not copied in before decoding.
                EXPECT_EQ(state->buffer("kv_k_0").value(0), double(currentLengths.front()));  // the window length
                // The length was pushed first, so the first decode call asks for step 1.
                return std::map<std::string, MLFeatureValue>{
                    {"logits",
                     MLFeatureValue(oneHotRows(2, C::speechVocabularySize, tokenAt(int(currentLengths.size())), 30))},
                    {"align_attn", MLFeatureValue(oneHotRows(3, 1024, conditioning, 1))}};
            }));
        flow.inputDescriptionsByName["token_len"] =
            coreml::multiArrayFeature("token_len", {1}, MLMultiArrayDataType::int32);
        models.flow = coreml::MLModel::make(
            coreml::makeFunctionBackend(flow, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
                flowLengths.push_back(in.featureValue("token_len")->multiArrayValue()->data<std::int32_t>()[0]);
                return std::map<std::string, MLFeatureValue>{
                    {"mel", MLFeatureValue(MLMultiArray::make({1, 80, 1000}, f32))}};
            }));
        models.vocoder = coreml::MLModel::make(
            coreml::makeFunctionBackend(vocoder, [](const coreml::MLFeatureProvider&, coreml::MLState*) {
                // Constant 1 makes each output sample equal to the gain applied to it, so a test
                // can read the silence and the fade directly. 480000 samples over 1000 mel frames
                // is 480 per frame, or 960 per speech token.
                auto audio = MLMultiArray::make({1, 480000}, f32);
                std::fill(audio->data<float>(), audio->data<float>() + 480000, 1.0f);
                return std::map<std::string, MLFeatureValue>{{"audio", MLFeatureValue(audio)}};
            }));
        ChatterboxSynthesizer made{models};
        made.cacheLayout = {"kv_k_", "kv_v_", 2, 4};
        return made;
    }

    ChatterboxSynthesizer::Result run(const std::string& text, const std::string& language = "en") {
        return synthesizer().synthesize(text, language, 1, 0.5f, {});
    }
};

TEST(ChatterboxSynthesizer, DrawsTokensFeedsThemAtTheirCachePositionsAndSpeaksTheCodebookOnes) {
    ScriptedChatterbox scripted;
    // 6561 and 6563 are drawn and fed back like the rest but left out of the speech, and 6562 ends
    // the loop. That leaves 10, 11 and 12 to speak.
    const std::vector<int> offered{10, 11, 6561, 6563, 12, 6562};
    scripted.tokenAt = [&](int step) { return offered[std::size_t(step)]; };
    // [en] a . with the start and end tokens: T = 5, too few text columns for the watchdog to
    // hold back the stop token.
    const auto result = scripted.run("a", "EN");
    // 4 + 5 + 2 = 11, so the fed tokens land at positions 11 to 15: five decode calls for six
    // draws, as the stop token is not fed.
    const int length = conditioning + 5 + 2;
    EXPECT_EQ(scripted.currentLengths, (std::vector<int>{length, length + 1, length + 2, length + 3, length + 4}));
    EXPECT_EQ(result.sampledTokenCount, 6);
    EXPECT_EQ(result.speechTokenCount, 3);
    EXPECT_EQ(scripted.flowLengths, std::vector<int>{promptTokens + 3});
    // 2880 samples: the 3 prompt tokens counted in the flow length add none to the result. The
    // size must hold before the indexing below.
    ASSERT_EQ(result.samples.size(), 3u * 960);
    EXPECT_EQ(result.samples[479], 0.0f);
    EXPECT_EQ(result.samples[480], 0.0f);  // the fade starts at 0
    EXPECT_LT(result.samples[700], result.samples[800]);
    EXPECT_EQ(result.samples[959], 1.0f);
    EXPECT_EQ(result.samples.back(), 1.0f);
}

TEST(ChatterboxSynthesizer, TheWindowAndTheFlowBucketBoundARequest) {
    ScriptedChatterbox scripted;
    // Steps 0 to 767 give tokens 1 to 768, all of which count as speech, so the error below
    // reports all 767 draws.
    scripted.tokenAt = [](int step) { return step % 6000 + 1; };  // never the stop token
    // [en], the letters, "." and the start and end tokens: L = C + n + 6.
    const std::string fits(std::size_t(256 - conditioning - 6), 'a');
    // 246 letters make 250 text tokens and L = 4 + 250 + 2 = 256, the full window. Feeding
    // positions 256 to 1022 takes 767 tokens, more than the 497 that the 500-token flow bucket
    // leaves after the prompt.
    EXPECT_EQ(testing::chatterboxErrorOf([&] { scripted.run(fits); }), ChatterboxError::generationTooLong(767, 500 - promptTokens));
    // 767 draws for L = 256, each fed; the last call's logits go unused and position 1023 unwritten.
    EXPECT_EQ(scripted.currentLengths.size(), 767u);
    EXPECT_EQ(scripted.currentLengths.back(), 1022);
    EXPECT_EQ(testing::chatterboxErrorOf([&] { scripted.run(fits + "a"); }),
              ChatterboxError::textTooLong(255 - conditioning, 254 - conditioning));
    // Still 1: the text of 251 tokens was refused before the prefill ran.
    EXPECT_EQ(scripted.prefillCalls, 1);

    // 497 spoken tokens and 3 prompt tokens fill the bucket exactly; 498 make 501 and are refused
    // before the flow model is called.
    for (const int spoken : {500 - int(promptTokens), 501 - int(promptTokens)}) {
        ScriptedChatterbox bucket;
        bucket.tokenAt = [spoken](int step) { return step < spoken ? step + 1 : C::stopOfSpeechToken; };
        if (spoken + promptTokens <= 500) {
            EXPECT_EQ(bucket.run("a").speechTokenCount, spoken);
        } else {
            EXPECT_EQ(testing::chatterboxErrorOf([&] { bucket.run("a"); }),
                      ChatterboxError::generationTooLong(spoken, 500 - promptTokens));
            EXPECT_TRUE(bucket.flowLengths.empty());
        }
    }
}

TEST(ChatterboxSynthesizer, FailuresNameWhatWentWrong) {
    ScriptedChatterbox scripted;
    scripted.tokenAt = [](int) { return C::stopOfSpeechToken; };
    EXPECT_EQ(testing::chatterboxErrorOf([&] { scripted.run("a"); }), ChatterboxError::processingFailed("no speech tokens generated"));
    EXPECT_EQ(testing::chatterboxErrorOf([&] { scripted.run("a", "zh"); }), ChatterboxError::unsupportedLanguage("zh"));
    scripted.prefillLeavesOutValues = true;
    EXPECT_EQ(testing::chatterboxErrorOf([&] { scripted.run("a"); }), ChatterboxError::processingFailed("prefill outputs missing"));
    ScriptedChatterbox smallState;
    smallState.tokenAt = [](int) { return 5; };
    // The decode buffers hold 3 values while the layout asks for 4 per layer, and the prefill's
    // kv_k has 2 × 3 = 6 of the 2 × 4 = 8 needed.
    smallState.stateValues = 3;
    auto synthesizer = smallState.synthesizer();
    synthesizer.cacheLayout.valuesPerLayer = 4;
    EXPECT_EQ(testing::chatterboxErrorOf([&] { synthesizer.synthesize("a", "en", 1, 0.5f, {}); }),
              ChatterboxError::processingFailed("the key cache holds 6 values, fewer than 8"));
}

}  // namespace
}  // namespace velomir
