/*
 * Turns the settings into a chunk size and step in samples, and refuses settings out of range.
 * chunking() works in whole seconds and multiplies by the sample rate with overflow checks, while
 * validate() looks at the settings without a sample rate. Neither calls the other, so a config can
 * pass validate() and still be refused by chunking(), for example when the overlap equals the
 * duration. Both report through one helper and so throw the same kind of error.
 */
#include "Velomir/Diarization/Streaming/DiarizerConfig.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/CheckedProduct.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace velomir {
namespace {

// A double holds 2^63 exactly but not the largest 64-bit integer, so the range test includes the
// lower bound and excludes the upper one.
constexpr double chunkSecondsLimit = 9223372036854775808.0;  // 2^63

// Whole seconds, halves away from zero; none outside the signed 64-bit range or for NaN.
std::optional<std::int64_t> wholeSeconds(float seconds) {
    const double rounded = std::round(static_cast<double>(seconds));
    // NaN fails both comparisons and ends up here as well. The test must come before the cast,
    // which is undefined for values outside the range.
    if (!(rounded >= -chunkSecondsLimit && rounded < chunkSecondsLimit)) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// As this never returns, code after a check may rely on the optionals being filled.
[[noreturn]] void refuseChunking(const std::string& reason) { throw DiarizerError::processingFailed(reason); }

// Written so that a value that is no number fails.
void requireNonNegativeSetting(const char* field, float value) {
    if (!(value >= 0)) refuseChunking(fieldOutOfRange(field, "0 or more", value));
}

}  // namespace

DiarizerConfig::Chunking DiarizerConfig::chunking(std::int64_t sampleRate) const {
    if (sampleRate < 1) refuseChunking("Sample rate must be at least 1, not " + std::to_string(sampleRate));
    const auto chunkSeconds = wholeSeconds(chunkDuration);
    const auto overlapSeconds = wholeSeconds(chunkOverlap);
    if (!chunkSeconds) refuseChunking("Chunk duration " + foundation::fixedDecimal(chunkDuration, 1) + "s is out of range");
    if (!overlapSeconds) refuseChunking("Chunk overlap " + foundation::fixedDecimal(chunkOverlap, 1) + "s is out of range");
    const auto chunkSize = checkedProduct<std::int64_t>({sampleRate, *chunkSeconds});
    const auto overlapSize = checkedProduct<std::int64_t>({sampleRate, *overlapSeconds});
    std::int64_t step = 0;
    // The missing products are tested first, so the subtraction never reads an empty optional. It
    // also fills `step`: 10 s overlapping by 2 s at 16000 Hz gives 160000 - 32000 = 128000.
    if (!chunkSize || !overlapSize || __builtin_sub_overflow(*chunkSize, *overlapSize, &step))
        refuseChunking("Chunks of " + std::to_string(*chunkSeconds) + "s overlapping by " + std::to_string(*overlapSeconds) +
               "s at " + std::to_string(sampleRate) + " Hz are too large");
    // The comparison is made after rounding: 10.4 s and 9.6 s both become 10 s and are refused. A
    // longer overlap gives a negative step and passes.
    if (step == 0)
        refuseChunking("Chunk overlap (" + std::to_string(*overlapSeconds) + "s) must be shorter than the chunk duration (" +
               std::to_string(*chunkSeconds) + "s)");
    // Reached with a negative overlap: a duration of 0 s and an overlap of -1 s give a step of one
    // second but chunks of size 0.
    if (step > 0 && *chunkSize < 1)
        refuseChunking("Chunk duration must be at least 1s, not " + std::to_string(*chunkSeconds) + "s");
    return {*chunkSize, step};
}


void DiarizerConfig::validate() const {
    if (!(std::isfinite(clusteringThreshold) && clusteringThreshold > 0))
        refuseChunking(fieldOutOfRange("clusteringThreshold", "a positive finite number", clusteringThreshold));
    // Infinity passes these four checks, unlike the two chunk lengths below, which must be finite.
    requireNonNegativeSetting("minSpeechDuration", minSpeechDuration);
    requireNonNegativeSetting("minEmbeddingUpdateDuration", minEmbeddingUpdateDuration);
    requireNonNegativeSetting("minSilenceGap", minSilenceGap);
    requireNonNegativeSetting("minActiveFramesCount", minActiveFramesCount);
    if (!std::isfinite(chunkDuration)) refuseChunking(fieldOutOfRange("chunkDuration", "a finite number", chunkDuration));
    if (!std::isfinite(chunkOverlap)) refuseChunking(fieldOutOfRange("chunkOverlap", "a finite number", chunkOverlap));
}

std::string DiarizerConfig::describe() const {
    // The list is written by hand, so a new setting shows up in the text only once it is added
    // here.
    return ConfigFields()
        .add("clusteringThreshold", clusteringThreshold)
        .add("minSpeechDuration", minSpeechDuration)
        .add("minEmbeddingUpdateDuration", minEmbeddingUpdateDuration)
        .add("minSilenceGap", minSilenceGap)
        .add("numClusters", numClusters)
        .add("minActiveFramesCount", minActiveFramesCount)
        .add("debugMode", debugMode)
        .add("chunkDuration", chunkDuration)
        .add("chunkOverlap", chunkOverlap)
        .text();
}
}  // namespace velomir
