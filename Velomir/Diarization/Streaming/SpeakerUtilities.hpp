#pragma once
// The speaker database's stateless toolbox: the one cosine distance it uses, the embedding
// quality check, the rule that decides whether a segment joins (and refines) a known speaker,
// and copy-in, copy-out forms of speaker creation, update and history bookkeeping for callers
// that keep speakers in plain arrays. Messages go to the "SpeakerUtilities" logger; nothing
// throws.
#include "Velomir/Diarization/Streaming/Speaker.hpp"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velomir {

struct AssignmentConfig {
    float maxDistanceForAssignment = 0.65f;  // exclusive
    float maxDistanceForUpdate = 0.45f;      // inclusive
    float minSpeakerDuration = 4.0f;         // seconds to refine or found a speaker
    float minSegmentDuration = 1.0f;         // seconds to be assigned at all

    static const AssignmentConfig standard;
    static const AssignmentConfig strict;
};

struct AssignmentDecision {
    bool shouldAssign;
    bool shouldUpdate;
    float confidence;
    std::string reason;
};

struct SpeakerCreationParams {
    SpeakerCreationParams(std::string id, std::optional<std::string> name, float duration,
                          std::vector<float> embedding, foundation::Date createdAt, foundation::Date updatedAt);
    std::string id;
    std::string name;  // "Speaker <id>" when none was given
    float duration;
    std::vector<float> embedding;
    foundation::Date createdAt, updatedAt;
};

struct SpeakerCreationFailure {
    std::string reason;
};
using SpeakerCreationResult = std::variant<SpeakerCreationParams, SpeakerCreationFailure>;

struct SpeakerUpdateResult {
    std::optional<std::vector<float>> updatedMainEmbedding;
    std::vector<RawEmbedding> updatedRawEmbeddings;
    float updatedDuration;
    bool shouldRecalculate;
};

struct AppendedHistory {
    std::vector<RawEmbedding> rawEmbeddings;
    bool shouldRecalculate;
};

struct DroppedEmbedding {
    std::optional<RawEmbedding> removed;
    std::vector<RawEmbedding> rawEmbeddings;
    bool shouldRecalculate;
};

struct MergedSpeakerData {
    std::vector<RawEmbedding> rawEmbeddings;
    std::optional<std::vector<float>> meanEmbedding;
    float duration;
};

namespace SpeakerUtilities {

// 1 − cosine similarity, in [0, 2]; infinity (logged) for empty or unequal lengths and for a
// zero vector. Vectors already unit length (squared norms within 0.001 of 1) skip the roots.
float cosineDistance(std::span<const float> a, std::span<const float> b);
// Not empty, magnitude strictly above minMagnitude, every element finite.
bool validateEmbedding(std::span<const float> embedding, float minMagnitude);
AssignmentDecision makeAssignmentDecision(float distance, float segmentDuration,
                                          const AssignmentConfig& config = AssignmentConfig::standard);
// The first candidate at the smallest finite distance; (none, infinity) when nothing qualifies.
std::pair<std::optional<Speaker>, float> findClosestSpeaker(std::span<const float> embedding,
                                                             const std::vector<Speaker>& candidates);
SpeakerCreationResult prepareSpeakerCreation(const std::string& id, std::optional<std::string> name,
                                             std::span<const float> embedding, float duration,
                                             const AssignmentConfig& config = AssignmentConfig::standard,
                                             const foundation::Clock& clock = foundation::SystemClock::shared());
std::optional<Speaker> createSpeaker(const std::string& id, std::optional<std::string> name,
                                     std::span<const float> embedding, float duration,
                                     const AssignmentConfig& config = AssignmentConfig::standard,
                                     const foundation::Clock& clock = foundation::SystemClock::shared());
// The normalized blend alpha × current + (1 − alpha) × new of both normalized.
std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> update,
                                                  float alpha);
// maxCount must be at least 1.
std::optional<AppendedHistory> appendRawEmbedding(std::vector<RawEmbedding> history, foundation::UUID segmentId,
                                                  std::span<const float> embedding, foundation::Date timestamp,
                                                  std::size_t maxCount);
DroppedEmbedding dropRawEmbedding(std::vector<RawEmbedding> history, const foundation::UUID& segmentId);
std::optional<SpeakerUpdateResult> updateSpeaker(std::span<const float> currentEmbedding,
                                                 std::vector<RawEmbedding> rawEmbeddings,
                                                 std::span<const float> newEmbedding, foundation::UUID segmentId,
                                                 float currentDuration, float segmentDuration, float alpha,
                                                 float minSegmentDuration,
                                                 const foundation::Clock& clock = foundation::SystemClock::shared());
MergedSpeakerData mergeSpeakerData(const std::vector<RawEmbedding>& rawEmbeddings,
                                   const std::vector<RawEmbedding>& otherRawEmbeddings,
                                   std::size_t maxRawEmbeddings, float duration, float otherDuration);
// The normalized mean of the vectors as long as the first; none for an empty list or an empty
// first vector.
std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings);

}  // namespace SpeakerUtilities
}  // namespace velomir
