#pragma once
// The speaker database of the streaming diarizer: known speakers keyed by id, the rules that give
// a new segment's embedding to the closest speaker or found "Speaker <n>", the loading of known
// speakers, and upkeep (permanence, removal, merging, moving one segment, statistics). A value
// with no lock: its holder lets no change overlap another call. Speakers created here are
// numbered from nextSpeakerId; decimal ids loaded or inserted from outside raise the counters,
// which stop at the top of the 64-bit range instead of overflowing. Messages go to the
// "SpeakerManager" logger.
#include "Velomir/Diarization/Streaming/Speaker.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velomir {

struct SpeakerMatch {
    std::string id;
    float distance;
    bool operator==(const SpeakerMatch&) const = default;
};

struct MergeCandidate {
    std::string speakerToMerge;
    std::string destination;
    bool operator==(const MergeCandidate&) const = default;
};

struct SpeakerStatistics {
    std::int64_t speakerCount;
    float totalDuration;
    float averageConfidence;  // at most 1
    std::int64_t speakersWithHistory;
};

class SpeakerManager {
public:
    static constexpr std::size_t embeddingSize = 256;

    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                   float minEmbeddingUpdateDuration, const foundation::Clock& clock = foundation::SystemClock::shared());

    float speakerThreshold, embeddingThreshold, minSpeechDuration;
    float minEmbeddingUpdateDuration;  // kept for callers; nothing here reads it

    const std::unordered_map<std::string, Speaker>& speakerDatabase() const { return speakers_; }
    std::int64_t nextSpeakerId() const { return nextSpeakerId_; }
    std::int64_t highestSpeakerId() const { return highestSpeakerId_; }

    // Joins the closest speaker nearer than the threshold (the manager's when none is given) or
    // founds a new one when the speech is long enough; none for a wrong size or a short segment.
    std::optional<Speaker> assignSpeaker(std::span<const float> embedding, float speechDuration,
                                         std::optional<float> threshold = std::nullopt);
    std::pair<std::optional<std::string>, float> findClosestSpeaker(std::span<const float> embedding) const;
    void updateExistingSpeaker(const std::string& id, std::span<const float> embedding, float duration,
                               float distance);
    // The closest speaker at a distance up to and including the threshold.
    std::optional<std::string> findSpeaker(std::span<const float> embedding,
                                           std::optional<float> threshold = std::nullopt) const;
    std::vector<SpeakerMatch> findMatchingSpeakers(std::span<const float> embedding,
                                                   std::optional<float> threshold = std::nullopt) const;

    bool hasSpeaker(const std::string& id) const { return speakers_.contains(id); }
    std::optional<Speaker> getSpeaker(const std::string& id) const;
    std::size_t speakerCount() const { return speakers_.size(); }
    std::vector<std::string> speakerIds() const;  // ascending string order
    std::vector<std::string> permanentSpeakerIds() const;
    std::vector<Speaker> allKnownSpeakers() const;
    // The ids the predicate accepts; its exceptions pass through.
    std::vector<std::string> speakerIds(const std::function<bool(const Speaker&)>& accepts) const;

    void upsertSpeaker(const Speaker& speaker);
    void upsertSpeaker(const std::string& id, std::optional<std::string> name, std::span<const float> currentEmbedding,
                       float duration, std::vector<RawEmbedding> rawEmbeddings, std::int64_t updateCount,
                       std::optional<foundation::Date> createdAt, std::optional<foundation::Date> updatedAt,
                       bool isPermanent);
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                 bool preserveIfPermanent);
    void reset(bool keepIfPermanent = false);

    // Upkeep.
    void makeSpeakerPermanent(const std::string& id);
    void revokePermanence(const std::string& id);
    void revokeAllPermanence();
    void removeSpeaker(const std::string& id, bool keepIfPermanent);
    void removeSpeakersInactive(foundation::Date since, bool keepIfPermanent);
    void removeInactiveSpeakers(double inactiveForSeconds, bool keepIfPermanent);
    void removeSpeakers(const std::function<bool(const Speaker&)>& predicate, bool keepIfPermanent = true);
    void mergeSpeaker(const std::string& source, const std::string& destination,
                      std::optional<std::string> mergedName, bool stopIfPermanent);
    std::vector<MergeCandidate> findMergeablePairs(std::optional<float> threshold, bool excludeIfBothPermanent) const;
    // Moves the segment's history entry from one speaker to the end of another's; the main
    // embeddings stay. False when a speaker or the segment is missing, or both ids are one.
    bool reassignSegment(const foundation::UUID& segmentId, const std::string& source, const std::string& destination);
    SpeakerStatistics globalStatistics() const;

private:
    // Removes every speaker of the table as it is now that `condition` picks (sparing permanent
    // ones when asked), logging each with `why`.
    void removeWhere(const std::function<bool(const Speaker&)>& condition, bool keepIfPermanent,
                     const std::string& why);
    void raiseCountersFor(const std::string& id);
    void recountFromTable();

    AppLogger logger_;
    std::unordered_map<std::string, Speaker> speakers_;
    std::int64_t nextSpeakerId_ = 1;
    std::int64_t highestSpeakerId_ = 0;
    const foundation::Clock* clock_;
};

}  // namespace velomir
