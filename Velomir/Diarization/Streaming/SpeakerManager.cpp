/*
 * Matches voice embeddings to a table of speakers and keeps that table and its id counters in
 * step. An incoming embedding is normalized, compared with every speaker's main embedding, and
 * then either credited to the closest speaker or used to found a new one. Lookups run the same
 * distance comparison without changing anything. Speakers from outside enter one at a time through
 * upsertSpeaker, which raises the counters, or in bulk through initializeKnownSpeakers, which
 * recounts them from the table. The lookups that return speakers hand out copies, so editing one
 * does not touch the table.
 */
#include "Velomir/Diarization/Streaming/SpeakerManager.hpp"

#include "Velomir/Diarization/VectorNormalization.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingMath.hpp"
#include "Velomir/Diarization/Streaming/SpeakerUtilities.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <algorithm>
#include <limits>

namespace velomir {
namespace {

constexpr float updateAlpha = 0.9f;  // weight of the speaker's embedding against a new one

}  // namespace

// The manager keeps the address of the clock, not a copy, so the clock must outlive it and any
// manager copied from it.
SpeakerManager::SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                               float minEmbeddingUpdateDuration, const foundation::Clock& clock)
    : speakerThreshold(speakerThreshold), embeddingThreshold(embeddingThreshold),
      minSpeechDuration(minSpeechDuration), minEmbeddingUpdateDuration(minEmbeddingUpdateDuration),
      logger_("SpeakerManager"), clock_(&clock) {}

// Runs the whole path for one segment: size check, normalization, search, then update or creation.
// The returned speaker is a copy taken after the change, so it already includes this segment's
// effect.
std::optional<Speaker> SpeakerManager::assignSpeaker(std::span<const float> embedding, float speechDuration,
                                                     std::optional<float> threshold) {
    if (embedding.size() != embeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    const auto normalized = l2Normalized(embedding);
    const auto [closest, distance] = findClosestSpeaker(normalized);
    // With an empty table there is no closest speaker and the distance is infinity, so control
    // falls through to creation. The comparison is strict: a distance equal to the threshold does
    // not match.
    if (closest && distance < threshold.value_or(speakerThreshold)) {
        updateExistingSpeaker(*closest, normalized, speechDuration, distance);
        return speakers_.at(*closest);
    }
    // This test comes after the matching, so a short segment can still join a known speaker; it
    // just cannot found one. A duration equal to the minimum passes, and the negated form also
    // turns away NaN.
    if (!(minSpeechDuration <= speechDuration)) {
        logger_.debug("Audio segment too short (" + numberDescription(speechDuration) + "s) to create new speaker");
        return std::nullopt;
    }
    // The number is taken before the counter moves on. The sum saturates, so at the top of the
    // 64-bit range the counter stays there instead of wrapping to a negative id.
    const std::int64_t number = nextSpeakerId_;
    nextSpeakerId_ = saturatingSum(number, 1);
    highestSpeakerId_ = std::max(highestSpeakerId_, number);
    const std::string id = std::to_string(number);
    const auto now = clock_->now();
    Speaker speaker(id, "Speaker " + id, normalized, speechDuration, now, now, false, *clock_);
    // The history opens with the founding embedding. The caller supplies no segment id, so one is
    // made here; it can be read from the returned copy and later given to reassignSegment.
    speaker.addRawEmbedding(RawEmbedding(foundation::UUID(), normalized, clock_->now()), *clock_);
    const auto& stored = speakers_.insert_or_assign(id, std::move(speaker)).first->second;
    logger_.info("Created new speaker " + id + " (distance to closest: " + numberDescription(distance) + ")");
    return stored;
}

// Scans the whole table, so the cost grows with the number of speakers. The pointer to the best
// key stays valid because nothing changes the table meanwhile. A NaN distance never compares as
// smaller and is passed over; on a tie the first one visited wins, in the table's unspecified
// order. No winner gives no id and an infinite distance.
std::pair<std::optional<std::string>, float> SpeakerManager::findClosestSpeaker(std::span<const float> embedding) const {
    const std::string* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& [id, speaker] : speakers_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance < bestDistance) {
            best = &id;
            bestDistance = distance;
        }
    }
    if (!best) return {std::nullopt, std::numeric_limits<float>::infinity()};
    return {*best, bestDistance};
}

void SpeakerManager::updateExistingSpeaker(const std::string& id, std::span<const float> embedding, float duration,
                                           float distance) {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        logger_.error("Speaker " + id + " not found in database");
        return;
    }
    Speaker& speaker = found->second;
    if (distance < embeddingThreshold) {
        // An embedding with almost no magnitude carries no direction to blend in. The return comes
        // before any change, so the duration and update time stay as they were too. The negated
        // comparison also catches NaN.
        if (!(sumOfSquares(embedding) > minimumSumOfSquares)) return;
        speaker.updateMainEmbedding(embedding, foundation::UUID(), duration, updateAlpha, *clock_);
    } else {
        speaker.duration += duration;
        speaker.updatedAt = clock_->now();
    }
}

std::optional<std::string> SpeakerManager::findSpeaker(std::span<const float> embedding,
                                                       std::optional<float> threshold) const {
    const auto [id, distance] = findClosestSpeaker(embedding);
    // Here a distance equal to the threshold counts, unlike in assignSpeaker. With both at 0.5,
    // this returns the id, whereas assignSpeaker would go on to its creation path.
    if (id && distance <= threshold.value_or(speakerThreshold)) return id;
    return std::nullopt;
}

std::vector<SpeakerMatch> SpeakerManager::findMatchingSpeakers(std::span<const float> embedding,
                                                               std::optional<float> threshold) const {
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<SpeakerMatch> matches;
    for (const auto& [id, speaker] : speakers_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance <= limit) matches.push_back({id, distance});
    }
    // NaN distances have already failed the limit test, which the sort relies on, since they would
    // break the ordering it requires. Equal distances keep the table's order, which is
    // unspecified.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const SpeakerMatch& a, const SpeakerMatch& b) { return a.distance < b.distance; });
    return matches;
}

std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& id) const {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> SpeakerManager::speakerIds() const {
    auto ids = speakerIds([](const Speaker&) { return true; });
    // Ids sort as text, not as numbers, so "10" comes before "2". The sort makes the result
    // independent of the hash table's order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> SpeakerManager::permanentSpeakerIds() const {
    auto ids = speakerIds([](const Speaker& speaker) { return speaker.isPermanent; });
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<Speaker> SpeakerManager::allKnownSpeakers() const {
    std::vector<Speaker> all;
    all.reserve(speakers_.size());
    for (const auto& entry : speakers_) all.push_back(entry.second);
    return all;
}

// Returns the ids in the table's unspecified order; the two public listings above sort the result
// themselves.
std::vector<std::string> SpeakerManager::speakerIds(const std::function<bool(const Speaker&)>& accepts) const {
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakers_)
        if (accepts(speaker)) ids.push_back(id);
    return ids;
}

// Passing every field along means a present name always replaces the stored one, even if it is
// empty.
void SpeakerManager::upsertSpeaker(const Speaker& speaker) {
    upsertSpeaker(speaker.id(), speaker.name, speaker.currentEmbedding, speaker.duration, speaker.rawEmbeddings,
                  speaker.updateCount, speaker.createdAt, speaker.updatedAt, speaker.isPermanent);
}

// Inserts a speaker or overwrites most of an existing one. For an existing id, createdAt is
// ignored, a missing name keeps the old name, and isPermanent can only switch the flag on: passing
// false leaves a permanent speaker permanent, and revokePermanence is the way to clear it. Missing
// dates fall back to the current time.
void SpeakerManager::upsertSpeaker(const std::string& id, std::optional<std::string> name,
                                   std::span<const float> currentEmbedding, float duration,
                                   std::vector<RawEmbedding> rawEmbeddings, std::int64_t updateCount,
                                   std::optional<foundation::Date> createdAt, std::optional<foundation::Date> updatedAt,
                                   bool isPermanent) {
    const auto now = clock_->now();
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        Speaker speaker(id, std::move(name), currentEmbedding, duration, createdAt.value_or(now),
                        updatedAt.value_or(now), isPermanent, *clock_);
        // The constructor takes no count or history, so both are put in place before the speaker
        // enters the table.
        speaker.updateCount = updateCount;
        speaker.rawEmbeddings = std::move(rawEmbeddings);
        speakers_.insert_or_assign(id, std::move(speaker));
        // Needed for insertions only: an id already in the table was counted when it entered.
        raiseCountersFor(id);
        logger_.info("Inserted new speaker: " + id);
        return;
    }
    Speaker& speaker = found->second;
    speaker.currentEmbedding.assign(currentEmbedding.begin(), currentEmbedding.end());
    speaker.duration = duration;
    speaker.rawEmbeddings = std::move(rawEmbeddings);
    speaker.updateCount = updateCount;
    speaker.updatedAt = updatedAt.value_or(now);
    if (name) speaker.name = std::move(*name);
    if (isPermanent) speaker.isPermanent = true;
    logger_.info("Updated existing speaker: " + id);
}

// Loads speakers one by one, with the mode deciding what happens when an id is already present.
// This also applies to repeats within the list. With "5" listed twice and not present before, skip
// keeps the first, merge combines them, and the other modes let the last one win, unless the first
// is permanent and permanence is to be preserved.
void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                             bool preserveIfPermanent) {
    using Mode = SpeakerInitializationMode;
    // Permanent speakers may survive this reset, so in reset mode too a loaded id can meet an
    // existing entry and reach the final branch below.
    if (mode == Mode::reset) reset(preserveIfPermanent);
    for (const auto& loaded : speakers) {
        const std::string& id = loaded.id();
        if (loaded.currentEmbedding.size() != embeddingSize) {
            logger_.warning("Skipping speaker " + id + " - invalid embedding size: " +
                            std::to_string(loaded.currentEmbedding.size()));
            continue;
        }
        const auto present = speakers_.find(id);
        if (present == speakers_.end()) {
            speakers_.insert_or_assign(id, loaded);
        } else if (mode == Mode::skip) {
            logger_.warning("Speaker " + id + " is already initialized. Skipping new speaker.");
            continue;
        } else if (mode == Mode::merge) {
            if (present->second.isPermanent && preserveIfPermanent) {
                logger_.warning("Failed to merge Speaker " + id + " into Speaker " + present->first +
                                " because the existing speaker is permanent. Skipping");
                continue;
            }
            logger_.warning("Speaker " + id + " is already initialized. Merging with old speaker.");
            // The loaded name is handed over as the name for the merged speaker.
            present->second.mergeWith(loaded, loaded.name, *clock_);
        } else {
            if (present->second.isPermanent && preserveIfPermanent) {
                logger_.warning("Failed to overwrite Speaker " + id + " because it is permanent. Skipping");
                continue;
            }
            logger_.warning("Speaker " + id + " is already initialized. Overwriting old speaker.");
            // Replaces the whole entry, including its history, creation date and permanence flag.
            present->second = loaded;
        }
        logger_.info("Initialized known speaker: " + id + " with " + std::to_string(loaded.rawEmbeddings.size()) +
                     " raw embeddings");
    }
    // One recount after the loop covers every entry that went in. It can also lower the counters:
    // if the next number was 8 but the highest numbered speaker left is "5", the next becomes 6.
    recountFromTable();
    logger_.info("Initialized with " + std::to_string(speakers_.size()) + " known speakers, next ID will be: " +
                 std::to_string(nextSpeakerId_));
}

// Empties the table, or keeps just the permanent speakers, and then recounts so numbering follows
// what is left. If a permanent "4" remains, the next new speaker is "5"; with an empty table it is
// "1" again.
void SpeakerManager::reset(bool keepIfPermanent) {
    if (keepIfPermanent)
        std::erase_if(speakers_, [](const auto& entry) { return !entry.second.isPermanent; });
    else
        speakers_.clear();
    recountFromTable();
    logger_.info("Speaker database reset");
}

// Moves the counters upward only. With the next number at 3, inserting "7" makes the highest 7 and
// the next 8, while inserting "2" changes nothing. Ids that do not parse as a number leave both
// counters alone.
void SpeakerManager::raiseCountersFor(const std::string& id) {
    if (const auto number = parseTokenId(id)) {
        highestSpeakerId_ = std::max(highestSpeakerId_, *number);
        nextSpeakerId_ = std::max(nextSpeakerId_, saturatingSum(*number, 1));
    }
}

// Rebuilds both counters from the ids present, starting at zero so that numbers of departed
// speakers no longer count. A table without numeric ids gives a next number of 1.
void SpeakerManager::recountFromTable() {
    highestSpeakerId_ = 0;
    for (const auto& entry : speakers_)
        if (const auto number = parseTokenId(entry.first)) highestSpeakerId_ = std::max(highestSpeakerId_, *number);
    nextSpeakerId_ = saturatingSum(highestSpeakerId_, 1);
}

}  // namespace velomir
