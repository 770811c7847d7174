// The speaker database's upkeep: permanence, removals, merges, merge proposals, moving one
// segment between speakers and the summary statistics. The identifier counters stay as they are.
#include "Velomir/Diarization/Streaming/SpeakerManager.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingMath.hpp"
#include "Velomir/Diarization/Streaming/SpeakerUtilities.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"

#include <algorithm>
#include <chrono>

namespace velomir {

// Sets the flag that removals, resets, merges and loading consult when asked to spare permanent
// speakers. The flag does not stop assignSpeaker from updating the speaker's embedding or
// duration. An unknown id gets a warning and changes nothing, so a caller that needs to know must
// ask hasSpeaker first.
void SpeakerManager::makeSpeakerPermanent(const std::string& id) {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        logger_.warning("Failed to mark speaker " + id + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + id + " as permanent.");
    found->second.isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& id) {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        logger_.warning("Failed to revoke permanence from speaker " + id + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + id + ".");
    found->second.isPermanent = false;
}

// Once this has run, keepIfPermanent spares nobody until some speaker is marked again.
void SpeakerManager::revokeAllPermanence() {
    for (auto& entry : speakers_) entry.second.isPermanent = false;
}

// Erases one speaker with its whole history. The id counters do not move, so the number is not
// handed out again at once: with speakers 1 to 3, removing "3" still makes the next new one "4". A
// later reset or initializeKnownSpeakers recounts from the table and can bring 3 back into use.
void SpeakerManager::removeSpeaker(const std::string& id, bool keepIfPermanent) {
    const auto found = speakers_.find(id);
    if (keepIfPermanent && found != speakers_.end() && found->second.isPermanent) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker is permanent)");
        return;
    }
    if (found == speakers_.end()) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker not found)");
        return;
    }
    speakers_.erase(found);
    logger_.info("Removing speaker: " + id);
}

void SpeakerManager::removeWhere(const std::function<bool(const Speaker&)>& condition, bool keepIfPermanent,
                                 const std::string& why) {
    // The loop walks a copy because erasing from speakers_ while iterating over it would
    // invalidate the iterator in use. The copy includes embeddings and histories, so the cost
    // grows with the whole table. If the condition throws, speakers erased before that point stay
    // erased.
    const auto snapshot = speakers_;
    for (const auto& [id, speaker] : snapshot) {
        // The condition runs before the permanence test, so it is called for permanent speakers
        // too, even when they are going to be kept.
        if (!condition(speaker) || (keepIfPermanent && speaker.isPermanent)) continue;
        speakers_.erase(id);
        logger_.info("Removing speaker " + id + " " + why);
    }
}

void SpeakerManager::removeSpeakersInactive(foundation::Date since, bool keepIfPermanent) {
    // The comparison is strict: a speaker last updated exactly at `since` stays.
    removeWhere([since](const Speaker& speaker) { return speaker.updatedAt < since; }, keepIfPermanent,
                "due to inactivity");
}

void SpeakerManager::removeInactiveSpeakers(double inactiveForSeconds, bool keepIfPermanent) {
    // The seconds may be fractional; the cast cuts them to whole ticks of the system clock. With
    // 90.5 seconds and a clock at 12:00:00, speakers last updated before 11:58:29.5 go.
    const auto cutoff = clock_->now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                            std::chrono::duration<double>(inactiveForSeconds));
    removeSpeakersInactive(cutoff, keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const std::function<bool(const Speaker&)>& predicate, bool keepIfPermanent) {
    removeWhere(predicate, keepIfPermanent, "based on predicate");
}

// Folds the source into the destination and drops the source from the table. Missing ids, equal
// ids and a protected source all return without a log message or a result, so a caller that must
// know has to look at the table afterwards.
void SpeakerManager::mergeSpeaker(const std::string& source, const std::string& destination,
                                  std::optional<std::string> mergedName, bool stopIfPermanent) {
    // Without this test a speaker would be merged with itself and then erased, losing it
    // altogether.
    if (source == destination) return;
    const auto from = speakers_.find(source);
    const auto into = speakers_.find(destination);
    if (from == speakers_.end() || into == speakers_.end()) return;
    // Just the source's flag matters here, since the source is the entry that disappears; a
    // permanent destination still takes the merge.
    if (stopIfPermanent && from->second.isPermanent) return;
    // The merge reads the source entry, so the erase has to come after it.
    into->second.mergeWith(from->second, std::move(mergedName), *clock_);
    speakers_.erase(from);
}

// Proposes merges without performing any. Pairs can overlap: if A is near B and B is near C, both
// pairs are listed, and after carrying out one of them an id in the other may be gone, which
// mergeSpeaker answers by doing nothing.
std::vector<MergeCandidate> SpeakerManager::findMergeablePairs(std::optional<float> threshold,
                                                               bool excludeIfBothPermanent) const {
    const float limit = threshold.value_or(speakerThreshold);
    // A list of ids allows indexing, and starting j at i + 1 visits each unordered pair once:
    // three speakers give three comparisons, four give six. The order follows the hash table and
    // is not specified.
    std::vector<std::string> ids;
    for (const auto& entry : speakers_) ids.push_back(entry.first);
    std::vector<MergeCandidate> pairs;
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            const auto first = speakers_.find(ids[i]), second = speakers_.find(ids[j]);
            if (first == speakers_.end() || second == speakers_.end()) {
                logger_.error((first == speakers_.end() ? ids[i] : ids[j]) + " not found in speakerDatabase");
                continue;
            }
            if (excludeIfBothPermanent && first->second.isPermanent && second->second.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + ids[i] + " and " + ids[j] + " as both are permanent");
                continue;
            }
            if (SpeakerUtilities::cosineDistance(first->second.currentEmbedding, second->second.currentEmbedding) <
                limit) {
                // The first member of a pair is the one to give up. When exactly one of the two is
                // permanent, it becomes the destination whichever way round they come. When
                // neither is, the later id goes into the earlier; when both are and were not
                // excluded, the earlier goes into the later.
                if (second->second.isPermanent)
                    pairs.push_back({ids[i], ids[j]});
                else
                    pairs.push_back({ids[j], ids[i]});
            }
        }
    return pairs;
}

bool SpeakerManager::reassignSegment(const foundation::UUID& segmentId, const std::string& source,
                                     const std::string& destination) {
    const auto from = speakers_.find(source);
    const auto into = speakers_.find(destination);
    if (from == speakers_.end() || into == speakers_.end()) {
        logger_.warning("One or both speakers not found: from=" + source + ", to=" + destination);
        return false;
    }
    auto& history = from->second.rawEmbeddings;
    // The first entry with this id is taken; further entries with the same id would stay behind.
    const auto entry = std::find_if(history.begin(), history.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId == segmentId; });
    if (entry == history.end()) {
        logger_.warning("Segment " + segmentId.uuidString() + " not found in speaker " + source);
        return false;
    }
    // Moving a segment to the speaker it already belongs to would only duplicate the entry.
    if (source == destination) return false;
    // The two ids differ by now, so this appends to another vector and leaves `entry` valid for
    // the erase below. Durations, update counts and update times of both speakers stay as they
    // were.
    into->second.rawEmbeddings.push_back(std::move(*entry));
    history.erase(entry);
    logger_.info("Reassigned segment " + segmentId.uuidString() + " from " + source + " to " + destination);
    return true;
}

SpeakerStatistics SpeakerManager::globalStatistics() const {
    // An empty table would otherwise divide zero by zero below and report NaN.
    if (speakers_.empty()) return {0, 0, 0, 0};
    const auto count = static_cast<std::int64_t>(speakers_.size());
    float total = 0;
    std::int64_t updates = 0, withHistory = 0;
    for (const auto& entry : speakers_) {
        total += entry.second.duration;
        updates = saturatingSum(updates, entry.second.updateCount);
        if (!entry.second.rawEmbeddings.empty()) ++withHistory;
    }
    // The confidence is the mean update count divided by ten. Two speakers with 6 and 8 updates
    // give 14 / 2 / 10 = 0.7. A mean above ten exceeds 1: the log line shows that figure as it is,
    // while the returned value is capped at 1.
    const float average = static_cast<float>(updates) / static_cast<float>(count) / 10.0f;
    logger_.info("Global stats - Speakers: " + std::to_string(count) + ", Duration: " +
                 foundation::fixedDecimal(total, 1) + "s, Avg confidence: " + foundation::fixedDecimal(average, 2) +
                 ", With history: " + std::to_string(withHistory));
    return {count, total, std::min(average, 1.0f), withHistory};
}

}  // namespace velomir
