#pragma once
// Finds where the terms of a custom vocabulary were said in 16 kHz audio: the CTC model set
// turns the audio into per-frame token log-probabilities (one 15 s window, or windows 2 s apart
// joined in the log domain), and each term's CTC tokens are aligned against them
// (CtcDPAlgorithm). The result keeps the matrix, so later stages score other text against the
// same audio without running the models again. A plain value; copies share the models.
#include "Velomir/ASR/Vocabulary/CtcDPAlgorithm.hpp"
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

struct CtcLogProbResult {
    CtcDPAlgorithm::Matrix logProbs;  // row t: the natural-log probability of every token id at frame t
    double frameDuration = 0;         // seconds per frame
    std::int64_t totalFrames = 0;
    std::int64_t audioSamplesUsed = 0;
};

struct KeywordDetection {
    CustomVocabularyTerm term;
    float score = 0;  // per token; higher is better
    std::int64_t totalFrames = 0;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;  // one past the last token frame
    double startTime = 0;       // frame × frame duration, seconds
    double endTime = 0;
};

struct SpotKeywordsResult {
    std::vector<KeywordDetection> detections;  // by term in vocabulary order, then by start frame
    CtcDPAlgorithm::Matrix logProbs;
    double frameDuration = 0;
    std::int64_t totalFrames = 0;
};

struct CtcKeywordSpotter {
    AppLogger logger{"CtcKeywordSpotter"};
    CtcModels models;
    int blankId = 0;
    std::int64_t sampleRate = 16000;
    std::int64_t maxModelSamples = 240000;
    std::int64_t chunkOverlapSamples = 32000;
    bool debugMode = false;  // the diagnostic lines, at debug level
    float temperature = 1.0f;
    float blankBias = 0.0f;

    // The largest log-probability matrix of one window the spotter reads (frames × columns);
    // a model that returns more fails with ASRError::processingFailed naming the shape.
    static constexpr std::int64_t maximumWindowElements = std::int64_t(1) << 24;

    CtcKeywordSpotter(CtcModels models, int blankId) : models(std::move(models)), blankId(blankId) {}

    // Blocks while the models run. Throws ASRError (processingFailed) for model outputs it cannot
    // read, and the models' own errors.
    SpotKeywordsResult spotKeywords(std::span<const float> audioSamples, const CustomVocabularyContext& vocabulary,
                                    std::optional<float> minScore = std::nullopt) const;
    SpotKeywordsResult spotKeywordsFromLogProbs(const CtcDPAlgorithm::Matrix& logProbs, double frameDuration,
                                                const CustomVocabularyContext& vocabulary,
                                                std::optional<float> minScore = std::nullopt) const;
    CtcDPAlgorithm::Detection scoreWindow(const CtcDPAlgorithm::Matrix& logProbs, const std::vector<int>& tokenIds,
                                          std::int64_t startFrame, std::int64_t endFrame) const;

    // The single pass up to maxModelSamples samples, the chunked one beyond; empty for no samples.
    CtcLogProbResult computeLogProbs(std::span<const float> samples) const;
    // At most the first maxModelSamples samples, in one window.
    CtcLogProbResult computeLogProbsSinglePass(std::span<const float> samples) const;
    // Any length: windows of maxModelSamples, chunkOverlapSamples apart, overlaps averaged.
    CtcLogProbResult computeLogProbsChunked(std::span<const float> samples) const;

    // Scores to log-probabilities, row by row: divided by the temperature, log-softmax, the
    // blank bias taken from the blank's column.
    static CtcDPAlgorithm::Matrix applyLogSoftmax(const CtcDPAlgorithm::Matrix& scores, int blankId,
                                                  float temperature, float blankBias);
    // The detection threshold of a term of `tokenCount` tokens: -15 without a minimum, else the
    // minimum lowered by one for each token beyond the third.
    static float threshold(std::optional<float> minScore, std::size_t tokenCount);
};

}  // namespace velomir
