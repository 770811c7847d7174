/*
 * Measures, checks and combines voice vectors, and builds speaker records from them without
 * keeping state of its own. Creation, update and append first pass the new vector through
 * validateEmbedding with a shared minimum length, and creation and update then scale it to unit
 * length. Histories are taken by value and handed back changed, so a caller has to store the
 * returned copy. Refusals come back as an empty optional, a failure variant or an infinite
 * distance.
 */
#include "Velomir/Diarization/Streaming/SpeakerUtilities.hpp"

#include "Velomir/Diarization/VectorNormalization.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingMath.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <cmath>
#include <limits>

namespace velomir {

const AssignmentConfig AssignmentConfig::standard{};
// Differs from standard only in the assignment distance. A 5 second segment at distance 0.6 is
// therefore assigned under standard but not under strict.
const AssignmentConfig AssignmentConfig::strict{0.55f, 0.45f, 4.0f, 1.0f};

// The default name reads this->id because the parameter id has already been moved from. It relies
// on id being declared before name in the class, since members are initialized in that order.
SpeakerCreationParams::SpeakerCreationParams(std::string id, std::optional<std::string> name, float duration,
                                             std::vector<float> embedding, foundation::Date createdAt,
                                             foundation::Date updatedAt)
    : id(std::move(id)), name(name ? std::move(*name) : "Speaker " + this->id), duration(duration),
      embedding(std::move(embedding)), createdAt(createdAt), updatedAt(updatedAt) {}

namespace SpeakerUtilities {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// Vectors must be strictly longer than this before they can found a speaker, refine one or enter a
// history.
constexpr float qualityMagnitude = 0.1f;

const AppLogger& logger() {
    static const AppLogger shared("SpeakerUtilities");
    return shared;
}

}  // namespace

float cosineDistance(std::span<const float> a, std::span<const float> b) {
    if (a.empty() || a.size() != b.size()) {
        logger().error("Invalid embeddings: a.count=" + std::to_string(a.size()) +
                       ", b.count=" + std::to_string(b.size()));
        // Infinity is never below a distance limit, so callers reject such a pair without a
        // separate check.
        return infinity;
    }
    float dot = 0;
    for (std::size_t i = 0; i < a.size(); ++i) dot += a[i] * b[i];
    const float squaresA = sumOfSquares(a), squaresB = sumOfSquares(b);
    // Written as negated comparisons so that a NaN sum, which compares false with everything, is
    // caught here along with zero.
    if (!(squaresA > 0) || !(squaresB > 0)) {
        logger().warning("Zero magnitude embedding detected");
        return infinity;
    }
    const bool unitLength = std::fabs(squaresA - 1) <= 0.001f && std::fabs(squaresB - 1) <= 0.001f;
    const float similarity = unitLength ? dot : dot / (std::sqrt(squaresA) * std::sqrt(squaresB));
    // Rounding can carry the quotient slightly past -1 or 1. Both ends are clamped so the distance
    // stays within 0 to 2.
    if (similarity <= -1) return 2;
    // The argument order matters: std::min returns its first argument when the comparison is
    // false, so a NaN similarity stays NaN. Swapped, it would become 1 and the distance 0, a
    // perfect match.
    return 1 - std::min(similarity, 1.0f);
}

bool validateEmbedding(std::span<const float> embedding, float minMagnitude) {
    if (embedding.empty()) {
        logger().error("Empty embedding");
        return false;
    }
    const float magnitude = std::sqrt(sumOfSquares(embedding));
    // A NaN element makes the magnitude NaN and fails here, logged as a low magnitude. The element
    // loop below is what stops infinities, whose magnitude passes this test.
    if (!(minMagnitude < magnitude)) {
        logger().warning("Low magnitude embedding: " + numberDescription(magnitude));
        return false;
    }
    for (float value : embedding)
        if (!std::isfinite(value)) {
            logger().error("Embedding contains NaN or Inf");
            return false;
        }
    return true;
}

AssignmentDecision makeAssignmentDecision(float distance, float segmentDuration, const AssignmentConfig& config) {
    // Goes negative for distances above 1: the opposite vector, at distance 2, gives -1.
    const float confidence = 1 - distance;
    const bool longEnoughToRefine = segmentDuration >= config.minSpeakerDuration;
    // This band skips the minimum segment length. At distance 0.1 a 0.5 second segment is still
    // assigned, but it does not refine the speaker.
    if (distance < 0.2f) return {true, longEnoughToRefine, confidence, "Very high confidence match"};
    const bool nearEnough = distance < config.maxDistanceForAssignment;
    // Joining and refining have separate limits. With the standard values, 5 seconds at distance
    // 0.5 joins (0.5 < 0.65) without refining (0.5 > 0.45).
    if (nearEnough && segmentDuration >= config.minSegmentDuration)
        return {true, longEnoughToRefine && distance <= config.maxDistanceForUpdate, confidence,
                "Sufficient confidence and duration"};
    // When both distance and duration fall short, the distance is given as the reason.
    return {false, false, confidence, nearEnough ? "Duration too short" : "Distance too far"};
}

std::pair<std::optional<Speaker>, float> findClosestSpeaker(std::span<const float> embedding,
                                                             const std::vector<Speaker>& candidates) {
    const Speaker* best = nullptr;
    float bestDistance = infinity;
    for (const auto& candidate : candidates) {
        const float distance = cosineDistance(embedding, candidate.currentEmbedding);
        // The strict comparison keeps the earlier candidate on a tie. It also passes over
        // candidates whose distance is infinity or NaN, so those of another length are never
        // chosen.
        if (distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    if (!best) return {std::nullopt, infinity};
    return {*best, bestDistance};
}

SpeakerCreationResult prepareSpeakerCreation(const std::string& id, std::optional<std::string> name,
                                             std::span<const float> embedding, float duration,
                                             const AssignmentConfig& config, const foundation::Clock& clock) {
    // Checked before the vector, so a segment that is too short is refused without a log line. The
    // negated form refuses a NaN duration as well.
    if (!(config.minSpeakerDuration <= duration))
        return SpeakerCreationFailure{"Duration " + numberDescription(duration) + " < minimum " +
                                      numberDescription(config.minSpeakerDuration)};
    if (!validateEmbedding(embedding, qualityMagnitude))
        return SpeakerCreationFailure{"Invalid embedding: failed quality checks"};
    // The clock is read once so that the creation and update times are equal.
    const auto now = clock.now();
    return SpeakerCreationParams(id, std::move(name), duration, l2Normalized(embedding), now, now);
}

std::optional<Speaker> createSpeaker(const std::string& id, std::optional<std::string> name,
                                     std::span<const float> embedding, float duration,
                                     const AssignmentConfig& config, const foundation::Clock& clock) {
    auto result = prepareSpeakerCreation(id, std::move(name), embedding, duration, config, clock);
    if (const auto* failure = std::get_if<SpeakerCreationFailure>(&result)) {
        logger().error("Failed to create speaker: " + failure->reason);
        return std::nullopt;
    }
    // Reached only once the failure case has returned, so std::get cannot throw here.
    auto& params = std::get<SpeakerCreationParams>(result);
    return Speaker(params.id, params.name, params.embedding, params.duration, params.createdAt, params.updatedAt,
                   false, clock);
}

std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> update,
                                                  float alpha) {
    if (current.empty() || current.size() != update.size() || !validateEmbedding(update, qualityMagnitude)) {
        logger().error("Invalid embeddings for update");
        return std::nullopt;
    }
    // Scaling both inputs first makes alpha weigh directions and not lengths: {2, 0} and {0, 5} at
    // 0.5 give about {0.707, 0.707}. The blend of two unit vectors is usually shorter than 1,
    // hence the outer normalization.
    return l2Normalized(blended(l2Normalized(current), l2Normalized(update), alpha));
}

namespace {

// Appends at the end, first dropping the oldest entry when the history is full; whether the
// history held more than one entry before the append.
bool appendUnderLimit(std::vector<RawEmbedding>& history, RawEmbedding entry, std::size_t maxCount) {
    // The emptiness check matters when maxCount is 0, where erasing from an empty vector would be
    // undefined. One entry is dropped per call, so a history already over the limit keeps its
    // size.
    if (history.size() >= maxCount && !history.empty()) history.erase(history.begin());
    // Counted after the drop and before the append. A full history of 50 leaves 49 and gives true,
    // while a history of one entry gives false although it ends up with two.
    const bool shouldRecalculate = history.size() > 1;
    history.push_back(std::move(entry));
    return shouldRecalculate;
}

}  // namespace

std::optional<AppendedHistory> appendRawEmbedding(std::vector<RawEmbedding> history, foundation::UUID segmentId,
                                                  std::span<const float> embedding, foundation::Date timestamp,
                                                  std::size_t maxCount) {
    if (!validateEmbedding(embedding, qualityMagnitude)) {
        logger().warning("Invalid embedding for segment " + segmentId.uuidString());
        return std::nullopt;
    }
    const bool shouldRecalculate = appendUnderLimit(history, RawEmbedding(segmentId, embedding, timestamp), maxCount);
    return AppendedHistory{std::move(history), shouldRecalculate};
}

DroppedEmbedding dropRawEmbedding(std::vector<RawEmbedding> history, const foundation::UUID& segmentId) {
    for (auto entry = history.begin(); entry != history.end(); ++entry)
        if (entry->segmentId == segmentId) {
            // The entry is moved out before erase destroys its slot. Returning straight away also
            // avoids stepping an iterator that erase has invalidated, so just the first match is
            // removed.
            RawEmbedding removed = std::move(*entry);
            history.erase(entry);
            // With nothing left there is no entry to recompute a mean from, so the flag is false,
            // as it is when the segment was not found.
            const bool shouldRecalculate = !history.empty();
            return {std::move(removed), std::move(history), shouldRecalculate};
        }
    return {std::nullopt, std::move(history), false};
}

std::optional<SpeakerUpdateResult> updateSpeaker(std::span<const float> currentEmbedding,
                                                 std::vector<RawEmbedding> rawEmbeddings,
                                                 std::span<const float> newEmbedding, foundation::UUID segmentId,
                                                 float currentDuration, float segmentDuration, float alpha,
                                                 float minSegmentDuration, const foundation::Clock& clock) {
    if (!(minSegmentDuration <= segmentDuration)) return std::nullopt;
    if (!validateEmbedding(newEmbedding, qualityMagnitude)) return std::nullopt;
    const auto normalized = l2Normalized(newEmbedding);
    // Checked a second time after scaling, so a vector that did not come out of it usable is kept
    // out of the history.
    if (!validateEmbedding(normalized, qualityMagnitude)) {
        logger().warning("Invalid embedding for segment " + segmentId.uuidString());
        return std::nullopt;
    }
    const bool shouldRecalculate =
        appendUnderLimit(rawEmbeddings, RawEmbedding(segmentId, normalized, clock.now()), Speaker::maxRawEmbeddings);
    // updatedMainEmbedding is empty when the current vector has another length than the new one,
    // while history and duration have still advanced. Callers need to check it separately.
    return SpeakerUpdateResult{updateEmbedding(currentEmbedding, normalized, alpha), std::move(rawEmbeddings),
                               currentDuration + segmentDuration, shouldRecalculate};
}

MergedSpeakerData mergeSpeakerData(const std::vector<RawEmbedding>& rawEmbeddings,
                                   const std::vector<RawEmbedding>& otherRawEmbeddings,
                                   std::size_t maxRawEmbeddings, float duration, float otherDuration) {
    auto merged = mergedHistory(rawEmbeddings, otherRawEmbeddings, maxRawEmbeddings);
    std::vector<std::span<const float>> embeddings;
    // The spans point into merged, so the mean has to be computed before merged is moved into the
    // result. Entries cut by the limit do not count towards it.
    for (const auto& entry : merged) embeddings.emplace_back(entry.embedding);
    auto mean = normalizedMean(embeddings);
    return {std::move(merged), std::move(mean), duration + otherDuration};
}

std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings) {
    // Builds views over the caller's vectors, so no elements are copied before averaging.
    return normalizedMean(std::vector<std::span<const float>>(embeddings.begin(), embeddings.end()));
}

}  // namespace SpeakerUtilities
}  // namespace velomir
