/*
 * Checks and prints the settings that the cache-based diarizers have in common, for any
 * configuration struct with members of these names. One template returns a message for the first
 * bad field, the other appends each field as text to a builder that the caller owns. Neither
 * changes the configuration or keeps state. The two lists are written out separately, so a new
 * shared setting has to be added to both to be checked and printed.
 */
#pragma once
// The settings the streaming speaker-cache diarizers (Sortformer, Nemotron 3) share, checked and
// described once: speaker slots, the encoder's geometry, the chunk with its contexts, the FIFO
// and the speaker cache, and the cache's score thresholds and boosts.
#include "Velomir/Foundation/ConfigFields.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace velomir::speakercache {

// The message naming the first shared field out of range and its value; nothing when all hold.
template <typename Config>
std::optional<std::string> fieldProblem(const Config& config) {
    // The first entry spells out std::tuple, which fixes the element type that the plain braces
    // after it convert to. Entries are tested in list order and the first failure returns, so with
    // numSpeakers and chunkLen both 0 only numSpeakers is named. A lowest value of 0 marks a
    // setting that may be zero, such as a context or the FIFO length.
    for (const auto& [field, value, lowest] : {std::tuple{"numSpeakers", config.numSpeakers, 1},
                                                {"preEncoderDims", config.preEncoderDims, 1},
                                                {"subsamplingFactor", config.subsamplingFactor, 1},
                                                {"melFeatures", config.melFeatures, 1},
                                                {"sampleRate", config.sampleRate, 1},
                                                {"chunkLen", config.chunkLen, 1},
                                                {"chunkLeftContext", config.chunkLeftContext, 0},
                                                {"chunkRightContext", config.chunkRightContext, 0},
                                                {"fifoLen", config.fifoLen, 0},
                                                {"spkcacheLen", config.spkcacheLen, 1},
                                                {"spkcacheUpdatePeriod", config.spkcacheUpdatePeriod, 1},
                                                {"spkcacheSilFramesPerSpk", config.spkcacheSilFramesPerSpk, 0},
                                                {"maxIndex", config.maxIndex, 0}})
        if (auto problem = belowLowest(field, value, lowest)) return problem;
    // Reached only when every integer field holds. Only NaN and the infinities are refused here: a
    // negative boost or a threshold above 1 passes.
    for (const auto& [field, value] : {std::pair{"silenceThreshold", config.silenceThreshold},
                                       {"predScoreThreshold", config.predScoreThreshold},
                                       {"scoresBoostLatest", config.scoresBoostLatest},
                                       {"strongBoostRate", config.strongBoostRate},
                                       {"weakBoostRate", config.weakBoostRate},
                                       {"minPosScoresRate", config.minPosScoresRate}})
        if (!std::isfinite(value)) return fieldOutOfRange(field, "a finite number", value);
    return std::nullopt;
}

// The shared fields as "name=value", in the order above.
template <typename Config>
ConfigFields& addFields(ConfigFields& fields, const Config& config) {
    // The chain hands back the caller's own builder, so a caller can go on adding its own fields
    // after these. debugMode is printed too, though the check above has no rule for it.
    return fields.add("numSpeakers", config.numSpeakers)
        .add("preEncoderDims", config.preEncoderDims)
        .add("subsamplingFactor", config.subsamplingFactor)
        .add("melFeatures", config.melFeatures)
        .add("sampleRate", config.sampleRate)
        .add("chunkLen", config.chunkLen)
        .add("chunkLeftContext", config.chunkLeftContext)
        .add("chunkRightContext", config.chunkRightContext)
        .add("fifoLen", config.fifoLen)
        .add("spkcacheLen", config.spkcacheLen)
        .add("spkcacheUpdatePeriod", config.spkcacheUpdatePeriod)
        .add("spkcacheSilFramesPerSpk", config.spkcacheSilFramesPerSpk)
        .add("maxIndex", config.maxIndex)
        .add("silenceThreshold", config.silenceThreshold)
        .add("predScoreThreshold", config.predScoreThreshold)
        .add("scoresBoostLatest", config.scoresBoostLatest)
        .add("strongBoostRate", config.strongBoostRate)
        .add("weakBoostRate", config.weakBoostRate)
        .add("minPosScoresRate", config.minPosScoresRate)
        .add("debugMode", config.debugMode);
}

}  // namespace velomir::speakercache
