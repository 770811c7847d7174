/*
 * Builds, checks and prints the streaming and offline Sortformer settings. A streaming preset
 * starts from a variant's export geometry and goes through the same normalising function as a
 * configuration made by hand. Normalising adjusts a few lengths silently, while validation is a
 * separate step that throws and that the caller has to invoke. The two kinds report differently:
 * streaming settings throw SortformerError, offline ones std::invalid_argument.
 */
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"

#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Diarization/EndToEnd/SpeakerCacheConfigFields.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velomir {

SortformerConfig SortformerConfig::make(std::optional<ModelNames::Sortformer::Variant> modelVariant,
                                        ModelNames::Sortformer::ModelPrecision precision, int chunkLen,
                                        int chunkLeftContext, int chunkRightContext, int fifoLen,
                                        int spkcacheLen, int spkcacheUpdatePeriod,
                                        int spkcacheSilFramesPerSpk, bool debugMode,
                                        float silenceThreshold, float predScoreThreshold,
                                        float scoresBoostLatest, float strongBoostRate,
                                        float weakBoostRate, float minPosScoresRate) {
    SortformerConfig c;  // the fixed fields at their shipped values
    c.modelVariant = modelVariant;
    c.precision = precision;
    // Must be set before the update period, whose two bounds use this corrected length and not the
    // argument.
    c.chunkLen = std::max(chunkLen, 1);
    c.chunkLeftContext = chunkLeftContext;
    c.chunkRightContext = chunkRightContext;
    c.fifoLen = fifoLen;
    // With 3 silence frames and 4 speakers the floor is (3 + 1) * 4 = 16, so a requested 10
    // becomes 16 and 188 stays.
    c.spkcacheLen = std::max(spkcacheLen, (spkcacheSilFramesPerSpk + 1) * c.numSpeakers);
    // For a chunk of 6 and a FIFO of 40, 100 is cut to 46 and 2 is raised to 6. The lower bound is
    // applied last, so the period never falls below the chunk even if a negative fifoLen pulls the
    // upper bound under it.
    c.spkcacheUpdatePeriod = std::max(std::min(spkcacheUpdatePeriod, fifoLen + c.chunkLen), c.chunkLen);
    c.spkcacheSilFramesPerSpk = spkcacheSilFramesPerSpk;
    c.debugMode = debugMode;
    c.silenceThreshold = silenceThreshold;
    c.predScoreThreshold = predScoreThreshold;
    c.scoresBoostLatest = scoresBoostLatest;
    c.strongBoostRate = strongBoostRate;
    c.weakBoostRate = weakBoostRate;
    c.minPosScoresRate = minPosScoresRate;
    return c;
}

void SortformerConfig::validate() const {
    // Checks the fields handled by the speaker cache helper first, so a problem there is reported
    // before a bad mel window or stride.
    if (auto problem = speakercache::fieldProblem(*this)) throw SortformerError::configurationError(*problem);
    if (melWindow < 1) throw SortformerError::configurationError(fieldOutOfRange("melWindow", "at least 1", melWindow));
    if (melStride < 1) throw SortformerError::configurationError(fieldOutOfRange("melStride", "at least 1", melStride));
}

std::string SortformerConfig::describe() const {
    ConfigFields fields;
    fields.add("modelVariant", modelVariant ? ModelNames::Sortformer::caseName(*modelVariant) : std::string("none"))
        .add("precision", rawValue(precision))
        .add("melWindow", melWindow)
        .add("melStride", melStride);
    return speakercache::addFields(fields, *this).text();
}

void OfflineSortformerConfig::validate() const {
    if (numSpeakers < 1) throw std::invalid_argument("an offline Sortformer configuration needs 1 speaker or more");
    if (numSpeakers > mostSpeakers)
        throw std::invalid_argument("an offline Sortformer configuration handles at most " +
                                    std::to_string(mostSpeakers) + " speakers, not " + std::to_string(numSpeakers));
    // The product is tested by division because multiplying could itself overflow int, and
    // windowMelFrames() computes it in int. With a factor of 8 the largest window accepted is
    // 268435455 frames. The tests for values below 1 come first, which keeps a factor of 0 from
    // reaching the division.
    if (windowOutputFrames < 1 || subsamplingFactor < 1 ||
        windowOutputFrames > std::numeric_limits<int>::max() / subsamplingFactor)
        throw std::invalid_argument("an offline Sortformer window needs 1 frame or more of 1 mel frame or more, not " +
                                    std::to_string(windowOutputFrames) + " of " + std::to_string(subsamplingFactor));
    if (sampleRate < 1) throw std::invalid_argument("an offline Sortformer sample rate must be positive");
    if (melWindow < 1) throw std::invalid_argument(fieldOutOfRange("melWindow", "at least 1", melWindow));
    if (melStride < 1) throw std::invalid_argument(fieldOutOfRange("melStride", "at least 1", melStride));
}

std::string OfflineSortformerConfig::describe() const {
    return ConfigFields()
        .add("precision", rawValue(precision))
        .add("windowOutputFrames", windowOutputFrames)
        .add("subsamplingFactor", subsamplingFactor)
        .add("numSpeakers", numSpeakers)
        .add("melFeatures", melFeatures)
        .add("sampleRate", sampleRate)
        .add("melWindow", melWindow)
        .add("melStride", melStride)
        .add("overlapOutputFrames", overlapOutputFrames)
        .text();
}

SortformerConfig SortformerConfig::preset(ModelNames::Sortformer::Variant variant) {
    return ModelNames::Sortformer::config(variant);
}

}  // namespace velomir

namespace velomir::ModelNames::Sortformer {

// The geometry survives normalising unchanged: the high-context period of 340, for instance, lies
// within 340 to 40 + 340 = 380. Precision is fp16 for each variant, so a caller wanting another
// one changes the field afterwards.
SortformerConfig config(Variant variant) {
    const auto g = exportGeometry(variant);
    return SortformerConfig::make(variant, ModelPrecision::fp16, g.chunkLen, exportChunkLeftContext,
                                  g.chunkRightContext, g.fifoLen, exportSpeakerCacheLength,
                                  g.spkcacheUpdatePeriod);
}

bool matches(Variant variant, const SortformerConfig& configuration) {
    // Compares input sizes and not identity, so fastV2 settings match fastV2_1. The window counts
    // as a sum: a chunk of 7 with right context 6 matches 6 with 7, both giving 14 * 8 = 112 mel
    // frames.
    return config(variant).isCompatible(configuration);
}

}  // namespace velomir::ModelNames::Sortformer
