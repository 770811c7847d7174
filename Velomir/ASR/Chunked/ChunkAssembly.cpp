/*
 * Turns the merged tokens of all chunks into the final result. Stray punctuation is marked and
 * dropped first, and the text, timings and confidence are then all computed from the same
 * remaining tokens.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/StrayPunctuation.hpp"

namespace velomir {

ASRResult ChunkProcessor::assembleResult(const ChunkRecognizer& recognizer,
                                         const std::vector<ChunkToken>& tokens,
                                         std::chrono::system_clock::time_point startTime) const {
    std::vector<int> ids, timestamps, durations;
    std::vector<float> confidences;
    for (const ChunkToken& token : tokens) ids.push_back(token.token);
    // The mask is indexed by position in the unfiltered tokens, so the loop below must walk tokens
    // and not the shortened ids. With marks {no, yes, no}, ids keeps entries 0 and 2 and the loop
    // skips k = 1, which leaves the four lists parallel.
    const std::vector<bool> stray = strayPunctuationTokens(ids, recognizer.vocabulary());
    removeMarked(ids, stray);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (stray[k]) continue;
        const ChunkToken& token = tokens[k];
        timestamps.push_back(token.timestamp);
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    ASRResult result;
    result.text = recognizer.tokensToText(ids);
    result.tokenTimings = recognizer.createTokenTimings(ids, timestamps, confidences, durations);
    result.confidence = recognizer.calculateConfidence(
        int(ids.size()), unicode::trimmedWhitespace(result.text).empty(), confidences);
    // Length of the whole audio, not of the recognized speech: 240000 samples at 16000 per second
    // give 15.0.
    result.duration = double(totalSamples) / double(recognizer.config().sampleRate);
    result.processingTime =
        std::chrono::duration<double>(std::chrono::system_clock::now() - startTime).count();
    return result;
}

}  // namespace velomir
