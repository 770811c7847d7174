/*
 * Carries one synthesis from text to audio samples. synthesize() pads the prompt ids for the
 * prefill model, copies the resulting key/value cache into a new decode state, lets
 * generateTokens() alternate sampleToken() with a decode step, and passes the resulting codes to
 * runCodec(). The cache has to be in the state before the first step, since each step supplies
 * just one token and its position. The token loop reaches the model only through its step
 * callback, so loop and sampler can run on made-up scores.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/HalfFloatArrays.hpp"
#include "Velomir/Foundation/SplitMix64.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsConstants.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsPrompt.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace velomir {

namespace {

namespace NC = NeuTtsConstants;
using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;

constexpr const char* prefillOutputs = "logits_last/kv_k/kv_v";

bool isHalfOrSingleArray(const MLMultiArray& array) {
    return array.dataType() == MLMultiArrayDataType::float16 || array.dataType() == MLMultiArrayDataType::float32;
}

std::int32_t int32Id(int id) { return static_cast<std::int32_t>(id); }

}  // namespace

NeuTtsSynthesizer::SynthesisError::SynthesisError(Case errorCase, const std::string& description)
    : std::runtime_error(description), case_(errorCase) {}

NeuTtsSynthesizer::SynthesisError NeuTtsSynthesizer::SynthesisError::missingOutput(const std::string& name) {
    return {Case::missingOutput, "Model output '" + name + "' missing or has unexpected type"};
}

NeuTtsSynthesizer::SynthesisError NeuTtsSynthesizer::SynthesisError::noSpeechGenerated() {
    return {Case::noSpeechGenerated, "The language model produced no speech tokens"};
}

std::vector<float> NeuTtsSynthesizer::floatValues(const MLMultiArray& array) {
    // A wrong element type and a failed conversion both end as missingOutput, so callers have one
    // case to handle for unusable model outputs.
    if (!isHalfOrSingleArray(array))
        throw SynthesisError::missingOutput("unexpected dataType " + std::to_string(rawValue(array.dataType())));
    try {
        return readFloats(array);
    } catch (const FloatArrayError& error) {
        throw SynthesisError::missingOutput(error.what());
    }
}

void NeuTtsSynthesizer::copyKvCache(coreml::MLState& state, const MLMultiArray& keys, const MLMultiArray& values) {
    // 28 layers of 1,048,576 values make 29,360,128 per array. Both arrays are checked before
    // anything is written, so a mismatch leaves the state untouched.
    const std::size_t needed = std::size_t{NC::numLayers} * NC::valuesPerLayer;
    for (const MLMultiArray* array : {&keys, &values})
        if (!isHalfOrSingleArray(*array) || array->count() != needed) throw SynthesisError::missingOutput(prefillOutputs);
    const LayerCacheLayout layout{"kv_k_", "kv_v_", std::size_t{NC::numLayers}, NC::valuesPerLayer};
    // Both caches are expanded to 32-bit floats at the same time, about 117 MB each, on top of the
    // model's own arrays.
    loadLayerCaches(state, layout, floatValues(keys), floatValues(values));
}

// Keeps the best topK scores in unordered slots, turns them into softmax weights and walks those
// with one uniform number. Slot order affects which id a given random number picks, so changing
// how slots are filled changes the output for a seed.
int NeuTtsSynthesizer::sampleToken(std::span<const float> logits, int topK, std::optional<int> bannedToken,
                                   std::uint64_t& rngState, float temperature) {
    struct Slot {
        int id = -1;
        float score = -std::numeric_limits<float>::infinity();
    };
    // A topK below 1 counts as 1, so slots[lowest] exists.
    std::vector<Slot> slots(static_cast<std::size_t>(std::max(topK, 1)));
    std::size_t lowest = 0;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        const int id = static_cast<int>(i);
        if (bannedToken && id == *bannedToken) continue;
        // Written as a negated comparison so that NaN is skipped too; minus infinity cannot enter
        // either, and on a tie the earlier id stays. With topK 2 and scores 1, 3, 2, ids 0 and 1
        // fill the slots, then id 2 replaces id 0.
        if (!(logits[i] > slots[lowest].score)) continue;
        slots[lowest] = {id, logits[i]};
        lowest = 0;
        for (std::size_t s = 1; s < slots.size(); ++s)
            if (slots[s].score < slots[lowest].score) lowest = s;
    }
    // The -1 ends the loop in generateTokens().
    if (std::none_of(slots.begin(), slots.end(), [](const Slot& slot) { return slot.id >= 0; })) return -1;
    float highest = -std::numeric_limits<float>::infinity();
    for (const auto& slot : slots)
        if (slot.id >= 0) highest = std::max(highest, slot.score);
    // The floor prevents division by zero and also catches a NaN temperature. At the floor the
    // factor is about 1,000,000, so any score clearly below the best gets weight zero.
    const float inverse = 1.0f / (temperature > 0.000001f ? temperature : 0.000001f);
    std::vector<float> weights(slots.size(), 0.0f);
    float sum = 0.0f;
    for (std::size_t s = 0; s < slots.size(); ++s) {
        // Subtracting the highest score gives the best slot exp(0) = 1, so large finite scores
        // cannot overflow. Scores 3 and 2 at temperature 1 weigh 1 and about 0.368, shares of
        // about 0.73 and 0.27.
        if (slots[s].id >= 0) weights[s] = std::exp((slots[s].score - highest) * inverse);
        sum += weights[s];
    }
    // A score of plus infinity makes the sum NaN, which this negated test catches as well. Slot 0
    // is the first to be filled, so it holds a real id here.
    if (!(sum > 0.0f)) return slots[0].id;
    SplitMix64 random(rngState);
    float u = static_cast<float>(random.nextUniform53());
    // The advanced state goes back to the caller, so the draws of one run continue a single
    // sequence and the same seed with the same scores repeats the same tokens.
    rngState = random.state;
    for (std::size_t s = 0; s < slots.size(); ++s) {
        // Each slot covers a stretch of 0 to 1 as wide as its share. With shares 0.27 and 0.73, u
        // = 0.8 leaves 0.53 after the first slot and falls below zero at the second.
        u -= weights[s] / sum;
        if (u <= 0.0f) return slots[s].id;
    }
    return slots.back().id;
}

std::vector<int> NeuTtsSynthesizer::generateTokens(std::vector<float> logits, int promptLength, int endToken,
                                                   int topK, std::uint64_t seed, float temperature,
                                                   const DecodeStep& step) {
    std::uint64_t rngState = seed;
    std::vector<int> tokens;
    // Reads `logits` and `tokens` by reference, so each draw sees the latest step's scores and the
    // current count.
    const auto draw = [&] {
        const auto banned =
            tokens.size() < std::size_t{NC::minSpeechTokens} ? std::optional<int>(endToken) : std::nullopt;
        return sampleToken(logits, topK, banned, rngState, temperature);
    };
    int token = draw();
    int position = promptLength;
    while (token >= 0) {  // no id at all: scores the model could not have meant
        // The end marker is stored before the loop stops, but it is never passed to a decode step.
        tokens.push_back(token);
        if (token == endToken) break;
        logits = step(token, position);
        // Tested after the step, so the scores of the last step are not drawn from. A 768-id
        // prompt runs steps at positions 768 to 2046 and yields at most 1279 tokens.
        if (position + 1 == NC::maxContext - 1) break;
        ++position;
        token = draw();
    }
    return tokens;
}

std::vector<float> NeuTtsSynthesizer::runCodec(const std::vector<int>& codes) const {
    // Codes past the limit produce no audio, though Output::codeCount still counts them. The input
    // is as long as the codes used, without padding.
    const std::size_t count = std::min(codes.size(), std::size_t{NC::maxCodecCodes});
    auto input = MLMultiArray::make({1, static_cast<std::int64_t>(count)}, MLMultiArrayDataType::int32);
    std::copy_n(codes.begin(), count, input->data<std::int32_t>());
    const auto result = models_.codec->prediction(coreml::MLDictionaryFeatureProvider({{"codes", MLFeatureValue(input)}}));
    const auto audio = multiArrayOutput(*result, "audio");
    if (!audio) throw SynthesisError::missingOutput("audio");
    return floatValues(*audio);
}

NeuTtsSynthesizer::Output NeuTtsSynthesizer::synthesize(std::string_view text, std::string_view speaker,
                                                        std::string_view emotion, int topK, std::uint64_t seed,
                                                        float temperature) const {
    // Has to come before the name is built into a file path, so that only listed speakers reach
    // the file system.
    if (std::find(NC::speakers.begin(), NC::speakers.end(), speaker) == NC::speakers.end())
        throw NeuTtsPrompt::PromptError::unknownSpeaker(std::string(speaker));
    const auto reference =
        NeuTtsPrompt::SpeakerReference::read(models_.repoDir / "samples" / (std::string(speaker) + ".json"));
    const auto& tokenizer = *models_.tokenizer;
    const std::vector<int> ids = NeuTtsPrompt::buildInputIds(tokenizer, text, reference, emotion);
    const int promptLength = static_cast<int>(ids.size());
    // Looked up before any model runs, so a tokenizer without the marker fails early.
    const int endToken = NeuTtsPrompt::specialTokenId(NeuTtsPrompt::speechGenerationEnd, tokenizer);

    Output result;
    const auto prefillStart = Clock::now();
    auto inputIds = MLMultiArray::make({1, std::int64_t{NC::prefillLength}}, MLMultiArrayDataType::int32);
    std::int32_t* idData = inputIds->data<std::int32_t>();
    // The window has a fixed length: the ids take its front, zeros the rest, and input_len tells
    // the model how many are real.
    std::fill_n(idData, NC::prefillLength, 0);
    std::transform(ids.begin(), ids.end(), idData, int32Id);
    auto inputLength = int32Scalar(promptLength);
    const auto prefill = models_.prefill->prediction(coreml::MLDictionaryFeatureProvider(
        {{"input_ids", MLFeatureValue(inputIds)}, {"input_len", MLFeatureValue(inputLength)}}));
    const auto logitsLast = multiArrayOutput(*prefill, "logits_last");
    const auto keys = multiArrayOutput(*prefill, "kv_k");
    const auto values = multiArrayOutput(*prefill, "kv_v");
    if (!logitsLast || !keys || !values) throw SynthesisError::missingOutput(prefillOutputs);
    result.prefillSeconds = foundation::secondsSince(prefillStart);

    // A new state for each call keeps one synthesis from seeing another's cache. Creating and
    // filling it falls between the two timers, so neither prefillSeconds nor decodeSeconds
    // includes it.
    const auto state = models_.decode->makeState();
    copyKvCache(*state, *keys, *values);

    const auto decodeStart = Clock::now();
    auto stepId = MLMultiArray::make({1, 1}, MLMultiArrayDataType::int32);
    auto stepPosition = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    // Built once for all steps: each step overwrites the same two arrays in place, so the provider
    // has to keep referring to them.
    const coreml::MLDictionaryFeatureProvider stepInput(
        {{"input_ids", MLFeatureValue(stepId)}, {"cur_len", MLFeatureValue(stepPosition)}});
    const auto step = [&](int token, int position) {
        stepId->data<std::int32_t>()[0] = token;
        stepPosition->data<std::int32_t>()[0] = position;
        // The prediction also updates the cache in `state`, so steps have to run one after another
        // in position order.
        const auto decoded = models_.decode->prediction(stepInput, *state);
        const auto logits = multiArrayOutput(*decoded, "logits");
        if (!logits) throw SynthesisError::missingOutput("logits");
        return floatValues(*logits);
    };
    const auto tokens =
        generateTokens(floatValues(*logitsLast), promptLength, endToken, topK, seed, temperature, step);
    result.decodeSeconds = foundation::secondsSince(decodeStart);
    result.generatedTokenCount = static_cast<int>(tokens.size());

    // Drops the end marker and any other id outside the speech range, so 100 tokens that end with
    // the marker give at most 99 codes.
    const auto codes = NeuTtsPrompt::speechCodes(tokens, tokenizer);
    // Checked here because the codec would otherwise be given an input of length zero.
    if (codes.empty()) throw SynthesisError::noSpeechGenerated();
    result.codeCount = static_cast<int>(codes.size());
    const auto codecStart = Clock::now();
    result.samples = runCodec(codes);
    result.codecSeconds = foundation::secondsSince(codecStart);
    return result;
}

}  // namespace velomir
