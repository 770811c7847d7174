/*
 * Implements the derived sizes, construction, validation, copying and printing of the offline
 * diarizer settings. Construction checks nothing, so a record can hold out-of-range values until
 * validate is called, which throws at the first rule that fails. The window and step sizes are
 * computed from the current fields on each call, so they follow later edits and must cope with
 * values that were never validated. The speaker-count helpers work on a copy and leave the
 * original untouched.
 */
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"

#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velomir {
namespace {

// Truncation toward zero that saturates instead of overflowing (an enormous window duration
// passes validation); not-a-number gives 0.
std::int64_t truncatedSaturating(double value) {
    // This test has to come first: not-a-number fails both range comparisons below and would reach
    // the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    constexpr double limit = 9223372036854775807.0;  // rounds to 2^63
    // The comparison includes equality because 2^63 itself is one more than the largest 64-bit
    // integer.
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    // Here equality loses nothing, since -2^63 is exactly the smallest 64-bit integer.
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Shortens the throws in validate. The batch-size rules do not use it because they report a case
// of their own.
[[noreturn]] void invalid(const std::string& message) {
    throw OfflineDiarizationError::invalidConfiguration(message);
}

}  // namespace

// The rate is widened first, so the product is a double and cannot overflow an integer: 12.0 s at
// 8000 gives 96,000. An infinite duration saturates to the largest 64-bit value.
std::int64_t OfflineDiarizerConfig::Segmentation::windowSamples() const {
    return truncatedSaturating(windowDurationSeconds * static_cast<double>(sampleRate));
}

// Starts from the already truncated window, so both sizes agree. With the default window a ratio
// of 0.000001 gives 0.16, which truncates to 0 and is raised to 1; a step of 0 would never
// advance.
std::int64_t OfflineDiarizerConfig::Segmentation::stepSamples() const {
    return std::max<std::int64_t>(
        1, truncatedSaturating(stepRatio * static_cast<double>(windowSamples())));
}

// Parameters share the member names: in each initialiser the name outside the parentheses is the
// member and the one inside is the parameter.
OfflineDiarizerConfig::OfflineDiarizerConfig(Segmentation segmentation, Embedding embedding,
                                             Clustering clustering, VBx vbx,
                                             PostProcessing postProcessing,
                                             ZeroVoteReembed zeroVoteReembed, Export exportSettings,
                                             bool exposeChunkEmbeddings)
    : segmentation(segmentation), embedding(embedding), clustering(std::move(clustering)),
      vbx(vbx), postProcessing(postProcessing), zeroVoteReembed(zeroVoteReembed),
      exportSettings(std::move(exportSettings)), exposeChunkEmbeddings(exposeChunkEmbeddings) {}

OfflineDiarizerConfig::OfflineDiarizerConfig(
    double windowDurationSeconds, int sampleRate, double minDurationOn, double minDurationOff,
    double stepRatio, float speechOnsetThreshold, float speechOffsetThreshold, int batchSize,
    bool excludeOverlap, double minSegmentDurationSeconds, EmbeddingSkipStrategy skipStrategy,
    double clusteringThreshold, double warmStartFa, double warmStartFb, int maxIterations,
    double convergenceTolerance, double minGapDurationSeconds, bool exclusiveSegments,
    std::optional<std::string> embeddingsPath) {
    // These braces fill the fields by position, so their order must match the declarations in the
    // header. Swapping two fields of the same type there, such as minDurationOn and
    // minDurationOff, would still compile and silently exchange the values.
    segmentation = {windowDurationSeconds, sampleRate,           minDurationOn,        minDurationOff,
                    stepRatio,             speechOnsetThreshold, speechOffsetThreshold};
    embedding = {batchSize, excludeOverlap, minSegmentDurationSeconds, skipStrategy};
    // Clustering is set field by field and not replaced as a whole, so the speaker counts and
    // constrainedAssignment keep their defaults.
    clustering.threshold = clusteringThreshold;
    clustering.warmStartFa = warmStartFa;
    clustering.warmStartFb = warmStartFb;
    vbx = {maxIterations, convergenceTolerance};
    postProcessing = {minGapDurationSeconds, exclusiveSegments};
    exportSettings.embeddingsPath = std::move(embeddingsPath);
}

// Comparisons are written so that not-a-number fails every rule.
void OfflineDiarizerConfig::validate() const {
    // The order of the checks is visible to callers: with a clustering threshold of 2.5 and a
    // window of 0, only the threshold is reported.
    const double threshold = clustering.threshold;
    if (!(threshold > 0 && threshold <= 2))
        invalid("clustering.threshold must be within (0, 2], got " + numberDescription(threshold));
    // One rule covers both factors, so the message prints both and shows which one failed, as in
    // "Fa=0.07, Fb=0.0".
    if (!(clustering.warmStartFa > 0 && clustering.warmStartFb > 0))
        invalid("clustering warm-start Fa/Fb must be positive (Fa=" +
                numberDescription(clustering.warmStartFa) +
                ", Fb=" + numberDescription(clustering.warmStartFb) + ")");
    // There is no upper limit, so even infinity passes; the saturating conversion above handles
    // such windows.
    if (!(segmentation.windowDurationSeconds > 0))
        invalid("segmentation.windowDurationSeconds must be positive, got " +
                numberDescription(segmentation.windowDurationSeconds));
    if (!(segmentation.sampleRate >= 1)) invalid("sampleRate must be positive");
    if (!(segmentation.stepRatio > 0 && segmentation.stepRatio <= 1))
        invalid("segmentation.stepRatio must be within (0, 1], got " +
                numberDescription(segmentation.stepRatio));
    // Both batch-size limits throw invalidBatchSize directly, so a caller can tell them from other
    // configuration errors by the case alone.
    if (!(embedding.batchSize >= 1))
        throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be > 0");
    if (!(embedding.batchSize <= 32))
        throw OfflineDiarizationError::invalidBatchSize(
            "embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    if (!(vbx.maxIterations >= 1))
        invalid("maxVBxIterations must be > 0, got " + std::to_string(vbx.maxIterations));
    if (!(vbx.convergenceTolerance > 0)) invalid("convergenceTolerance must be positive");
    if (!(embedding.minSegmentDurationSeconds >= 0))
        invalid("embedding.minSegmentDuration must be >= 0");
    if (!(postProcessing.minGapDurationSeconds >= 0)) invalid("minGapDuration must be >= 0");
    // Checked even when re-embedding is disabled, so a negative value fails regardless of the
    // switch.
    if (!(zeroVoteReembed.minDurationSeconds >= 0))
        invalid("zeroVoteReembed.minDurationSeconds must be >= 0, got " +
                numberDescription(zeroVoteReembed.minDurationSeconds));
    if (!(segmentation.minDurationOn >= 0)) invalid("segmentation.minDurationOn must be >= 0");
    if (!(segmentation.minDurationOff >= 0)) invalid("segmentation.minDurationOff must be >= 0");
    // The onset is checked before the offset because it serves as the offset's upper bound. With
    // the default onset of 0.5, an offset of 0.6 fails although it lies within [0, 1]; an offset
    // equal to the onset passes.
    const float onset = segmentation.speechOnsetThreshold;
    if (!(onset >= 0 && onset <= 1))
        invalid("speechOnsetThreshold must be within [0, 1], got " + numberDescription(onset));
    const float offset = segmentation.speechOffsetThreshold;
    if (!(offset >= 0 && offset <= onset))
        invalid("speechOffsetThreshold must be within [0, speechOnsetThreshold], got " +
                numberDescription(offset));
}

// Both bounds are replaced, not merged: passing no minimum erases an earlier one. The exact count
// is cleared so that bounds and count do not stand side by side. After a count of 3, bounds of
// (none, 5) leave only the maximum of 5.
OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakerBounds(std::optional<int> min,
                                                               std::optional<int> max) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = min;
    copy.clustering.maxSpeakers = max;
    copy.clustering.numSpeakers.reset();
    return copy;
}

// The reverse of withSpeakerBounds: setting the exact count drops both bounds.
OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakerCount(int count) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.numSpeakers = count;
    copy.clustering.minSpeakers.reset();
    copy.clustering.maxSpeakers.reset();
    return copy;
}


std::string OfflineDiarizerConfig::describe() const {
    // get_if yields null when the strategy is NoSkip, and the entry for the strategy below relies
    // on that to choose its text.
    const auto* mask = std::get_if<MaskSimilarity>(&embedding.skipStrategy);
    // Entries appear in the order of these calls, and a unit test compares the whole line. A new
    // setting has to be added here by hand, since nothing derives the list from the fields. Unset
    // optionals print as "none".
    return ConfigFields()
        .add("segmentation.windowDurationSeconds", segmentation.windowDurationSeconds)
        .add("segmentation.sampleRate", segmentation.sampleRate)
        .add("segmentation.minDurationOn", segmentation.minDurationOn)
        .add("segmentation.minDurationOff", segmentation.minDurationOff)
        .add("segmentation.stepRatio", segmentation.stepRatio)
        .add("segmentation.speechOnsetThreshold", segmentation.speechOnsetThreshold)
        .add("segmentation.speechOffsetThreshold", segmentation.speechOffsetThreshold)
        .add("embedding.batchSize", embedding.batchSize)
        .add("embedding.excludeOverlap", embedding.excludeOverlap)
        .add("embedding.minSegmentDurationSeconds", embedding.minSegmentDurationSeconds)
        .add("embedding.skipStrategy",
             mask ? "maskSimilarity(" + numberDescription(mask->threshold) + ")" : std::string("noSkip"))
        .add("clustering.threshold", clustering.threshold)
        .add("clustering.warmStartFa", clustering.warmStartFa)
        .add("clustering.warmStartFb", clustering.warmStartFb)
        .add("clustering.minSpeakers", clustering.minSpeakers)
        .add("clustering.maxSpeakers", clustering.maxSpeakers)
        .add("clustering.numSpeakers", clustering.numSpeakers)
        .add("clustering.constrainedAssignment", clustering.constrainedAssignment)
        .add("vbx.maxIterations", vbx.maxIterations)
        .add("vbx.convergenceTolerance", vbx.convergenceTolerance)
        .add("postProcessing.minGapDurationSeconds", postProcessing.minGapDurationSeconds)
        .add("postProcessing.exclusiveSegments", postProcessing.exclusiveSegments)
        .add("zeroVoteReembed.enabled", zeroVoteReembed.enabled)
        .add("zeroVoteReembed.minDurationSeconds", zeroVoteReembed.minDurationSeconds)
        .add("export.embeddingsPath", exportSettings.embeddingsPath)
        .add("exposeChunkEmbeddings", exposeChunkEmbeddings)
        .text();
}
}  // namespace velomir
