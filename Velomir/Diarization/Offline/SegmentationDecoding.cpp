/*
 * Turns the class scores of one frame into log-probabilities and on/off activity for three local
 * speakers, and reports figures gathered along the way. Each class stands for a set of speakers,
 * looked up in the powerset table by class index. decodeSegmentationFrame adds every frame to the
 * statistics object its caller passes in, so one object has to be kept across all frames of a run,
 * and log is called once they are decoded. log only reads the totals and returns the timing line
 * for further use.
 */
#include "Velomir/Diarization/Offline/SegmentationDecoding.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace velomir {

using foundation::fixedDecimal;

// The position in the table is the model's class number, so the order must not change: class 5
// means speakers 0 and 2 together.
const std::vector<std::vector<int>>& segmentationPowerset() {
    static const std::vector<std::vector<int>> table = {{},     {0},    {1},    {2},
                                                        {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
    return table;
}

DecodedFrame decodeSegmentationFrame(std::span<const float> scores, float speechOnsetThreshold,
                                     SegmentationStatistics& statistics) {
    const auto& powerset = segmentationPowerset();
    // The strict comparison leaves a tie with the lower class. If no score exceeds the lowest
    // finite float, as with an empty list, the winner stays class 0, which is silence.
    std::size_t winner = 0;
    float best = std::numeric_limits<float>::lowest();
    for (std::size_t c = 0; c < scores.size(); ++c)
        if (scores[c] > best) {
            best = scores[c];
            winner = c;
        }
    float largest = -std::numeric_limits<float>::infinity();
    for (float score : scores) largest = std::max(largest, score);
    float logSumExp = largest;
    // Subtracting the largest score first keeps exp at 1 or below, where exp of a score such as
    // 1000 would overflow a float. For scores 0, 5, 5, 1, 0, 0, 0 the sum is about 2.045 and
    // logSumExp about 5.716, which gives each of the tied classes a probability near 0.489.
    if (std::isfinite(largest)) {
        float sum = 0;
        for (float score : scores) sum += std::exp(score - largest);
        logSumExp = largest + std::log(sum);
    }
    DecodedFrame frame{std::vector<float>(scores.size()), std::vector<float>(3, 0.0f)};
    std::vector<float> probabilities(scores.size());
    for (std::size_t c = 0; c < scores.size(); ++c) {
        frame.logProbs[c] = scores[c] - logSumExp;
        probabilities[c] = std::exp(frame.logProbs[c]);
        if (c < powerset.size()) statistics.classProbabilitySums[c] += probabilities[c];
    }
    if (winner < powerset.size()) ++statistics.winningClassCounts[winner];
    // The cap keeps the lookup inside the table: a winner of 9 is read as entry 7, all three
    // speakers.
    const std::size_t k = std::min<std::size_t>(winner, 7);
    const float p0 = probabilities.empty() ? 0.0f : probabilities[0];
    if (!powerset[k].empty()) {
        ++statistics.speakerFrames;
        const double w = k < probabilities.size() ? probabilities[k] : 0.0;
        statistics.minimumWinningProbability = std::min(statistics.minimumWinningProbability, w);
        statistics.maximumWinningProbability = std::max(statistics.maximumWinningProbability, w);
        // A probability is counted at every threshold it reaches, so the histogram is cumulative
        // and its entries don't add up to speakerFrames.
        for (std::size_t t = 0; t < SegmentationStatistics::thresholds.size(); ++t)
            if (w >= SegmentationStatistics::thresholds[t]) ++statistics.histogram[t];
        statistics.winningProbabilitySum += w;
        statistics.emptyClassProbabilitySum += p0;
        for (int speaker : powerset[k]) frame.speakerWeights[speaker] = 1.0f;
    }
    // The speech mask depends on the silence probability and not on the winner. With probabilities
    // 0.4, 0.3 and 0.3 silence wins, yet speech is 0.6 and passes a threshold of 0.5. The clamp
    // absorbs rounding just outside 0 to 1.
    const float speech = std::clamp(1.0f - p0, 0.0f, 1.0f);
    if (speech >= speechOnsetThreshold) ++statistics.speechMaskFrames;
    return frame;
}

std::string SegmentationStatistics::log(const AppLogger& logger, std::int64_t frames,
                                        std::int64_t windows, double frameDuration) const {
    // Only winners inside the powerset table were counted, so this total can be smaller than the
    // number of decoded frames.
    const std::int64_t total = std::accumulate(winningClassCounts.begin(), winningClassCounts.end(), std::int64_t{0});
    if (total > 0)
        logger.debug("Segmentation histogram: speechFrames=" + std::to_string(total - winningClassCounts[0]) +
                     " totalFrames=" + std::to_string(total) + " speechRatio=" +
                     fixedDecimal(static_cast<double>(total - winningClassCounts[0]) / total, 3) +
                     " avgNonSpeechProb=" + fixedDecimal(classProbabilitySums[0] / total, 3));
    // Where windows overlap, the same moment is counted once per window, so the speech seconds
    // logged here can exceed the length of the recording.
    const std::int64_t gridFrames = frames * windows;
    if (gridFrames >= 1)
        logger.debug("Segmentation mask speech frames = " + std::to_string(speechMaskFrames) + " / " +
                     std::to_string(gridFrames) + " (ratio=" +
                     fixedDecimal(static_cast<double>(speechMaskFrames) / gridFrames, 3) +
                     ", speechSeconds\u2248" + fixedDecimal(speechMaskFrames * frameDuration, 1) + "s)");
    // Without a frame won by a speaker class the averages would divide by zero and the extremes
    // would have no sample behind them.
    if (speakerFrames > 0) {
        logger.debug("Winning speaker probability stats: count=" + std::to_string(speakerFrames) +
                     ", avg=" + fixedDecimal(winningProbabilitySum / speakerFrames, 3) +
                     ", min=" + fixedDecimal(minimumWinningProbability, 3) +
                     ", max=" + fixedDecimal(maximumWinningProbability, 3));
        std::string distribution;
        for (std::size_t t = 0; t < thresholds.size(); ++t)
            distribution += (t ? ", " : "") + std::string("\u2265") + fixedDecimal(thresholds[t], 3) +
                            ":" + std::to_string(histogram[t]);
        logger.debug("Winning probability distribution " + distribution);
        logger.debug("Empty-class probability on speech frames: avg=" +
                     fixedDecimal(emptyClassProbabilitySum / speakerFrames, 3));
    }
    // With no window sent there is no per-window time to compute, and the caller gets an empty
    // string; the debug lines above may already have been logged.
    if (windowsSent == 0) return {};
    const double prepare = preparationSeconds * 1000.0;
    const double predict = predictionSeconds * 1000.0;
    const auto sent = static_cast<double>(windowsSent);
    const std::string line = "Segmentation timings: windows=" + std::to_string(windowsSent) +
                             " prepareTotal=" + fixedDecimal(prepare, 2) + "ms (perWindow=" +
                             fixedDecimal(prepare / sent, 4) + "ms) predictionTotal=" +
                             fixedDecimal(predict, 2) + "ms (perWindow=" +
                             fixedDecimal(predict / sent, 4) + "ms)";
    logger.debug(line);
    return line;
}

}  // namespace velomir
