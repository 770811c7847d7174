/*
 * Turns text into audio samples in four stages: prefill, a token-by-token decode loop, flow and
 * vocoder. Prefill runs over the voice conditioning and the text at once, and its key and value
 * caches seed the state that the decode loop then extends. Both models work on a batch of two,
 * with and without the text, whose logits are blended before each draw. One random generator,
 * seeded per call, runs through the token draws, the flow and the vocoder in that order, so a
 * changed order or an extra draw changes the audio.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxSynthesizer.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/HalfFloatArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxAlignmentAnalyzer.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxFlowStage.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <chrono>

namespace velomir {

namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using C = ChatterboxConstants;
using Clock = std::chrono::steady_clock;

constexpr std::size_t hidden = C::hiddenSize;
constexpr std::size_t vocabulary = C::speechVocabularySize;
constexpr std::size_t keyPositions = C::cachePositions;
constexpr int attentionHeads = 3;


// destination[k] = a[k] + b[k] over one row.
void addRows(float* destination, std::span<const float> a, std::span<const float> b) {
    for (std::size_t k = 0; k < hidden; ++k) destination[k] = a[k] + b[k];
}

// Fills both batch rows with the voice conditioning, the text and two start-of-speech rows. With
// 34 conditioning rows and 10 text ids, the text takes rows 34 to 43 and the start rows are 44 and
// 45. The writes are not checked against the window, so the caller must have tested the length
// first.
std::shared_ptr<MLMultiArray> prefillEmbeddings(const ChatterboxModels& models, const std::vector<int>& textIds) {
    const auto& voice = *models.voice;
    const auto& tables = *models.tables;
    auto embeds = MLMultiArray::make({2, C::prefillWindow, C::hiddenSize}, MLMultiArrayDataType::float32);
    const auto conditioning = static_cast<std::size_t>(voice.condEmb.rows);
    for (std::size_t batch = 0; batch < 2; ++batch) {
        float* base = embeds->data<float>() + batch * C::prefillWindow * hidden;
        std::copy(voice.condEmb.values.begin(), voice.condEmb.values.end(), base);
        for (std::size_t k = 0; k < textIds.size(); ++k) {
            float* at = base + (conditioning + k) * hidden;
            const auto position = tables.textPos.row(static_cast<std::int64_t>(k));
            // Batch 0 gets the token embeddings plus positions, batch 1 the positions alone. That
            // makes batch 1 the text-free side which guidedLogits subtracts.
            if (batch == 0)
                addRows(at, tables.textEmb.row(textIds[k]), position);
            else
                std::copy(position.begin(), position.end(), at);
        }
        // Both start rows use speech position 0, which is why the decode loop's first token takes
        // position 1.
        for (std::size_t s = 0; s < 2; ++s)
            addRows(base + (conditioning + textIds.size() + s) * hidden, tables.speechEmb.row(C::startOfSpeechToken),
                    tables.speechPos.row(0));
    }
    return embeds;
}

// Row r of the prefill's attention (two query rows) over `length` keys, the three heads' mean.
std::vector<std::vector<float>> prefillAlignmentRows(std::span<const float> attention, std::size_t length) {
    // The values lie head by head, two query rows each, so head h, row r, key j is at (2h + r) ×
    // keyPositions + j. The size is checked first because the loops index without a check.
    requireChatterboxValues(attention, attentionHeads * 2 * keyPositions, "prefill align_attn");
    std::vector<std::vector<float>> rows(2, std::vector<float>(length));
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t j = 0; j < length; ++j)
            rows[r][j] = (attention[r * keyPositions + j] + attention[2 * keyPositions + r * keyPositions + j] +
                          attention[4 * keyPositions + r * keyPositions + j]) /
                         3;
    return rows;
}

// Same mean as for the prefill, but a decode step has one query row per head, so head h starts at
// h × keyPositions.
std::vector<float> decodeAlignmentRow(std::span<const float> attention, std::size_t length) {
    requireChatterboxValues(attention, attentionHeads * keyPositions, "decode align_attn");
    std::vector<float> row(length);
    for (std::size_t j = 0; j < length; ++j)
        row[j] = (attention[j] + attention[keyPositions + j] + attention[2 * keyPositions + j]) / 3;
    return row;
}

std::vector<float> guidedLogits(std::span<const float> logits, float cfgWeight, const char* what) {
    requireChatterboxValues(logits, 2 * vocabulary, what);
    std::vector<float> guided(vocabulary);
    for (std::size_t v = 0; v < vocabulary; ++v) {
        const float conditional = logits[v];
        // Pushes away from the text-free logits: 2 against 1 with a weight of 0.5 gives 2.5. A
        // weight of 0 leaves the conditional logit unchanged.
        guided[v] = conditional + cfgWeight * (conditional - logits[vocabulary + v]);
    }
    return guided;
}

}  // namespace

ChatterboxSynthesizer::Result ChatterboxSynthesizer::synthesize(const std::string& text, const std::string& language,
                                                                std::uint64_t seed, float cfgWeight,
                                                                const ChatterboxSamplingSettings& sampling) const {
    const std::string code = unicode::lowercased(language);
    if (std::find(C::supportedLanguages.begin(), C::supportedLanguages.end(), code) == C::supportedLanguages.end())
        throw ChatterboxError::unsupportedLanguage(code);

    std::vector<int> textIds = models.tokenizer->encode(ChatterboxTokenizer::normalizePunctuation(text), code);
    // The start and stop tokens are added before counting, so they use up part of the text limit
    // and are included in the count that textTooLong reports.
    textIds.insert(textIds.begin(), C::startOfTextToken);
    textIds.push_back(C::stopOfTextToken);
    const auto textCount = static_cast<int>(textIds.size());
    const auto conditioning = static_cast<int>(models.voice->condEmb.rows);
    // The 2 stands for the start-of-speech rows that prefillEmbeddings appends.
    const int inputLength = conditioning + textCount + 2;
    if (inputLength > C::prefillWindow)
        throw ChatterboxError::textTooLong(textCount, C::prefillWindow - 2 - conditioning);

    Result result;
    const auto prefillStart = Clock::now();
    const coreml::MLDictionaryFeatureProvider prefillInput(
        {{"inputs_embeds", MLFeatureValue(prefillEmbeddings(models, textIds))},
         {"input_len", MLFeatureValue(int32Scalar(inputLength))}});
    const auto prefillOutput = models.prefill->prediction(prefillInput);
    const auto logitsArray = multiArrayOutput(*prefillOutput, "logits");
    const auto attentionArray = multiArrayOutput(*prefillOutput, "align_attn");
    const auto keysArray = multiArrayOutput(*prefillOutput, "kv_k");
    const auto valuesArray = multiArrayOutput(*prefillOutput, "kv_v");
    if (!logitsArray || !attentionArray || !keysArray || !valuesArray)
        throw ChatterboxError::processingFailed("prefill outputs missing");
    result.prefillSeconds = foundation::secondsSince(prefillStart);

    // A new state for each call keeps one request's caches apart from the next one's. It must hold
    // the prefill's caches before the first decode step, which continues from them.
    const auto state = models.decode->makeState();
    loadChatterboxLayerCaches(*state, cacheLayout, readChatterboxFloats(*keysArray), readChatterboxFloats(*valuesArray));
    const auto decodeStart = Clock::now();

    // The first two arguments bound the text's key positions, from the end of the conditioning up
    // to, but not including, the start rows.
    ChatterboxAlignmentAnalyzer analyzer(conditioning, conditioning + textCount, C::stopOfSpeechToken);
    std::vector<float> logits = readChatterboxFloats(*logitsArray);
    std::vector<std::vector<float>> rows =
        prefillAlignmentRows(readChatterboxFloats(*attentionArray), std::size_t(inputLength));
    // These two arrays are made once and wrapped in one provider; each step overwrites their
    // contents in place before it predicts.
    auto stepEmbeds = MLMultiArray::make({2, 1, C::hiddenSize}, MLMultiArrayDataType::float32);
    auto currentLength = int32Scalar(0);
    const coreml::MLDictionaryFeatureProvider decodeInput(
        {{"inputs_embeds", MLFeatureValue(stepEmbeds)}, {"cur_len", MLFeatureValue(currentLength)}});
    // Keeps the cache from overflowing: at the last allowed step the alignment row covers at most
    // cachePositions - 1 keys.
    const int maxDraws = std::min(C::cachePositions - 1 - inputLength, C::maxNewTokens);

    SplitMix64 random(seed);
    std::vector<int> history{C::startOfSpeechToken};
    std::vector<int> speechTokens;
    // Each turn draws from the logits of the model run before it, the prefill's at i = 0, then
    // runs the decoder to get the next ones. The loop ends only from inside, on the stop token or
    // at the draw limit.
    for (int i = 0;; ++i) {
        std::vector<float> guided = guidedLogits(logits, cfgWeight, i == 0 ? "prefill logits" : "decode logits");
        analyzer.step(guided, rows, history.back());
        // The sampler rewrites its logits, so it works on this step's blended copy. The history
        // holds each drawn token and starts with the start token, so the penalty covers that one
        // too.
        const int token = sampleToken(guided, history, random, sampling);
        history.push_back(token);
        if (token == C::stopOfSpeechToken) {
            result.sampledTokenCount = i + 1;
            break;
        }
        // Tokens at or above the codebook size are not passed on to the flow, but they stay in the
        // history and are still fed to the decoder.
        if (token < C::speechCodebookSize) speechTokens.push_back(token);

        float* embeds = stepEmbeds->data<float>();
        addRows(embeds, models.tables->speechEmb.row(token), models.tables->speechPos.row(i + 1));
        // Both batch rows get the same speech token; they differ only through the caches built
        // from the prefill.
        std::copy(embeds, embeds + hidden, embeds + hidden);
        // The number of positions filled before this step: inputLength at i = 0, then one more
        // each turn.
        currentLength->data<std::int32_t>()[0] = inputLength + i;
        const auto output = models.decode->prediction(decodeInput, *state);
        const auto stepLogits = multiArrayOutput(*output, "logits");
        const auto stepAttention = multiArrayOutput(*output, "align_attn");
        if (!stepLogits || !stepAttention) throw ChatterboxError::processingFailed("decode outputs missing");
        logits = readChatterboxFloats(*stepLogits);
        // One row from here on, where the prefill gave two, and one key longer at each step.
        rows = {decodeAlignmentRow(readChatterboxFloats(*stepAttention), std::size_t(inputLength + i + 1))};
        // Running into the limit is not an error: the tokens drawn so far go on to the flow.
        if (i + 1 == maxDraws) {
            result.sampledTokenCount = maxDraws;
            break;
        }
    }
    result.decodeSeconds = foundation::secondsSince(decodeStart);

    // Happens when the stop token is drawn first or when each drawn token was outside the
    // codebook.
    if (speechTokens.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");
    const auto promptCount = static_cast<int>(models.voice->promptTokens.size());
    const auto speechCount = static_cast<int>(speechTokens.size());
    // The voice's prompt tokens share the flow's capacity, so a longer prompt leaves less room for
    // speech. The error reports what was left.
    if (promptCount + speechCount > C::flowTokenCapacity)
        throw ChatterboxError::generationTooLong(speechCount, C::flowTokenCapacity - promptCount);

    const ChatterboxFlowStage::Bucket bucket{*models.flow, *models.vocoder, *models.voice, C::flowTokenCapacity,
                                             C::vocoderFrames};
    const auto flowStart = Clock::now();
    // The flow must run before the vocoder, for its output and because both draw from the same
    // generator.
    const auto mel = ChatterboxFlowStage::runFlow(bucket, speechTokens, random);
    result.flowSeconds = foundation::secondsSince(flowStart);
    const auto vocoderStart = Clock::now();
    // The length passed is two per speech token, so 100 tokens ask for 200.
    result.samples = ChatterboxFlowStage::runVocoder(bucket, *mel, 2 * speechCount, random);
    result.vocoderSeconds = foundation::secondsSince(vocoderStart);
    result.speechTokenCount = speechCount;
    return result;
}

}  // namespace velomir
