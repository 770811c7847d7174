/*
 * Runs one request from text to samples through four models in turn. Prefill takes the voice
 * conditioning, the text and a start token in one pass and yields the first scores and the caches
 * that are loaded into the decode state. The decode loop draws a token, feeds its embedding back
 * and reads the next scores, until the stop token or a limit. Flow and vocoder then turn the
 * collected speech tokens into samples. One generator, seeded per call, serves sampler, flow and
 * vocoder in that order, so an extra draw in one stage shifts the random values of the later ones.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxFlowStage.hpp"

#include <algorithm>
#include <chrono>

namespace velomir {

namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Nano = ChatterboxNanoConstants;
using NanoClock = std::chrono::steady_clock;

// The next token's scores: one per speech vocabulary id (a longer list is cut to that).
std::vector<float> speechLogits(const MLMultiArray& array, const char* what) {
    auto logits = readChatterboxFloats(array);
    // The size is checked before the resize, which would pad a short list with zeros that look
    // like real scores.
    requireChatterboxValues(logits, Nano::speechVocabularySize, what);
    logits.resize(Nano::speechVocabularySize);
    return logits;
}

}  // namespace

// Writes conditioning, text and start token as consecutive rows through one moving pointer. It
// relies on synthesize having checked that they fit in prefillWindow rows; input_len carries the
// number of rows in use.
std::shared_ptr<MLMultiArray> ChatterboxNanoSynthesizer::makePrefillEmbeddings(const std::vector<int>& textIds) const {
    const auto& voice = *models.voice;
    const auto& tables = *models.tables;
    auto embeds = MLMultiArray::make({1, Nano::prefillWindow, Nano::hiddenSize}, MLMultiArrayDataType::float32);
    float* at = std::copy(voice.condEmb.values.begin(), voice.condEmb.values.end(), embeds->data<float>());
    for (const int id : textIds) {
        const auto row = tables.textEmb.row(id);
        at = std::copy(row.begin(), row.end(), at);
    }
    const auto start = tables.speechEmb.row(Nano::startOfSpeechToken);
    std::copy(start.begin(), start.end(), at);
    return embeds;
}

ChatterboxNanoSynthesizer::Result ChatterboxNanoSynthesizer::synthesize(
    const std::string& text, std::uint64_t seed, const ChatterboxNanoSamplingSettings& sampling) const {
    const std::vector<int> textIds = models.tokenizer->encode(ChatterboxNanoTokenizer::normalizePunctuation(text));
    const auto conditioning = static_cast<int>(models.voice->condEmb.rows);
    // The 1 is the start token: 8 conditioning rows and 20 text ids give 29. The limit in the
    // error below is the largest text count that still fits.
    const int inputLength = conditioning + static_cast<int>(textIds.size()) + 1;
    if (inputLength > Nano::prefillWindow)
        throw ChatterboxError::textTooLong(static_cast<int>(textIds.size()), Nano::prefillWindow - 1 - conditioning);

    Result result;
    const auto prefillStart = NanoClock::now();
    const coreml::MLDictionaryFeatureProvider prefillInput(
        {{"inputs_embeds", MLFeatureValue(makePrefillEmbeddings(textIds))},
         {"input_len", MLFeatureValue(int32Scalar(inputLength))}});
    const auto prefillOutput = models.prefill->prediction(prefillInput);
    const auto logitsArray = multiArrayOutput(*prefillOutput, "logits");
    const auto keysArray = multiArrayOutput(*prefillOutput, "kv_k");
    const auto valuesArray = multiArrayOutput(*prefillOutput, "kv_v");
    if (!logitsArray || !keysArray || !valuesArray) throw ChatterboxError::processingFailed("prefill outputs missing");
    result.prefillSeconds = foundation::secondsSince(prefillStart);

    // Each call makes its own state, so no cache carries over from an earlier request. The caches
    // must be in place before the first decode step, which continues from the prompt.
    const auto state = models.decode->makeState();
    loadChatterboxLayerCaches(*state, cacheLayout, readChatterboxFloats(*keysArray),
                              readChatterboxFloats(*valuesArray));
    // Starts after the caches are loaded, so that time is in neither prefillSeconds nor
    // decodeSeconds.
    const auto decodeStart = NanoClock::now();

    std::vector<float> logits = speechLogits(*logitsArray, "prefill logits");
    auto stepEmbeds = MLMultiArray::make({1, 1, Nano::hiddenSize}, MLMultiArrayDataType::float32);
    auto currentLength = int32Scalar(0);
    // Built once for the whole loop. Each step overwrites the contents of the two arrays in place;
    // pointing stepEmbeds or currentLength at a new array would leave the provider with the old
    // one.
    const coreml::MLDictionaryFeatureProvider decodeInput(
        {{"inputs_embeds", MLFeatureValue(stepEmbeds)}, {"cur_len", MLFeatureValue(currentLength)}});
    // When the cache is the tighter bound, the last step runs at cur_len cachePositions − 2, so
    // the final position stays unused.
    const auto maxSampled =
        static_cast<std::size_t>(std::min(Nano::cachePositions - 1 - inputLength, Nano::maxNewTokens));
    const int speechLimit = maxSpeechTokens(models.capacity, static_cast<int>(models.voice->promptTokens.size()));

    SplitMix64 random(seed);
    // Gives the repetition penalty a history for the first draw; from the second draw on, only
    // sampled tokens count.
    const std::vector<int> startHistory{Nano::startOfSpeechToken};
    std::vector<int> sampled;
    std::vector<int> speechTokens;
    while (true) {
        const int token =
            sampleNanoToken(logits, sampled.empty() ? std::span<const int>(startHistory) : sampled, random, sampling);
        // Added before the stop test, so the stop token is part of sampledTokenCount.
        sampled.push_back(token);
        if (token == Nano::stopOfSpeechToken) break;
        // Other ids from speechCodebookSize up are still fed back and count toward maxSampled, but
        // do not become speech.
        if (token < Nano::speechCodebookSize) speechTokens.push_back(token);
        // Tested inside the loop, so a request that is too long fails at the first token past the
        // limit, before another decode step.
        if (static_cast<int>(speechTokens.size()) > speechLimit)
            throw ChatterboxError::generationTooLong(static_cast<int>(speechTokens.size()), speechLimit);

        const auto row = models.tables->speechEmb.row(token);
        std::copy(row.begin(), row.end(), stepEmbeds->data<float>());
        // The position of the token being fed: with an inputLength of 29 the first sampled token
        // goes to 29, the next to 30.
        currentLength->data<std::int32_t>()[0] = inputLength + static_cast<int>(sampled.size()) - 1;
        const auto output = models.decode->prediction(decodeInput, *state);
        const auto stepLogits = multiArrayOutput(*output, "logits");
        if (!stepLogits) throw ChatterboxError::processingFailed("decode outputs missing");
        logits = speechLogits(*stepLogits, "decode logits");
        // Running into this bound is no error: the speech simply ends with the tokens drawn so
        // far.
        if (sampled.size() == maxSampled) break;
    }
    result.decodeSeconds = foundation::secondsSince(decodeStart);
    result.sampledTokenCount = static_cast<int>(sampled.size());

    // Tested before the silence is appended, which would hide that nothing was spoken.
    if (speechTokens.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");
    // The silence passes through flow and vocoder like the rest and is included in
    // speechTokenCount.
    speechTokens.insert(speechTokens.end(), Nano::silenceTokenCount, Nano::silenceToken);
    const auto speechCount = static_cast<int>(speechTokens.size());

    const ChatterboxFlowStage::Bucket bucket{*models.flow, *models.vocoder, *models.voice,
                                             flowTokenCapacity(models.capacity), melFrameCapacity(models.capacity)};
    const auto flowStart = NanoClock::now();
    const auto mel = ChatterboxFlowStage::runFlow(bucket, speechTokens, random);
    result.flowSeconds = foundation::secondsSince(flowStart);
    const auto vocoderStart = NanoClock::now();
    // Two mel frames a speech token, silence included: 100 tokens make 200 frames.
    result.samples = ChatterboxFlowStage::runVocoder(bucket, *mel, 2 * speechCount, random);
    result.vocoderSeconds = foundation::secondsSince(vocoderStart);
    result.speechTokenCount = speechCount;
    return result;
}

}  // namespace velomir
