/*
 * Keeps a speaker's main embedding in step with its history of raw embeddings. Adding, removing
 * and merging entries all end in recalculateMainEmbedding, which replaces the main embedding with
 * the history's normalized mean; updateMainEmbedding then blends the newest observation in once
 * more. The members are public and nothing here locks, so callers sharing a speaker between
 * threads must synchronize access themselves. A snapshot with a numeric id can be taken from a
 * speaker.
 */
#include "Velomir/Diarization/Streaming/Speaker.hpp"

#include "Velomir/Diarization/VectorNormalization.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingMath.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"

#include <algorithm>

namespace velomir {

RawEmbedding::RawEmbedding(foundation::UUID segmentId, std::span<const float> embedding, foundation::Date timestamp)
    : segmentId(segmentId), embedding(l2Normalized(embedding)), timestamp(timestamp) {}

RawEmbedding RawEmbedding::stored(foundation::UUID segmentId, std::vector<float> embedding,
                                  foundation::Date timestamp) {
    RawEmbedding entry;
    entry.segmentId = segmentId;
    entry.embedding = std::move(embedding);
    entry.timestamp = timestamp;
    return entry;
}

Speaker::Speaker(std::optional<std::string> id, std::optional<std::string> name,
                 std::span<const float> embedding, float duration, std::optional<foundation::Date> created,
                 std::optional<foundation::Date> updated, bool permanent, const foundation::Clock& clock)
    : id_(id ? std::move(*id) : foundation::UUID().uuidString()) {
    // The clock is read once, so a speaker created without dates has equal creation and update
    // times.
    const auto now = clock.now();
    // The fallback reads id_, since the text of the id parameter has been moved into it. It
    // happens in the body because id_ is declared after name and so is initialized later. The
    // parameters name and duration hide the members, hence this->.
    this->name = name ? std::move(*name) : id_;
    currentEmbedding = l2Normalized(embedding);
    this->duration = duration;
    createdAt = created.value_or(now);
    updatedAt = updated.value_or(now);
    isPermanent = permanent;
}

Speaker::Speaker(Fields fields)
    : name(std::move(fields.name)), currentEmbedding(std::move(fields.currentEmbedding)),
      duration(fields.duration), createdAt(fields.createdAt), updatedAt(fields.updatedAt),
      updateCount(fields.updateCount), rawEmbeddings(std::move(fields.rawEmbeddings)),
      isPermanent(fields.isPermanent), id_(std::move(fields.id)) {}

void Speaker::addRawEmbedding(RawEmbedding entry, const foundation::Clock& clock) {
    // Written as a negated "greater than" so that a NaN sum is refused as well, because
    // comparisons with NaN are false. Entries built by stored() are not normalized, so their
    // strength can be anything.
    if (!(sumOfSquares(entry.embedding) > minimumSumOfSquares)) return;
    if (rawEmbeddings.size() >= maxRawEmbeddings) rawEmbeddings.erase(rawEmbeddings.begin());
    rawEmbeddings.push_back(std::move(entry));
    recalculateMainEmbedding(clock);
}

void Speaker::recalculateMainEmbedding(const foundation::Clock& clock) {
    std::vector<std::span<const float>> embeddings;
    embeddings.reserve(rawEmbeddings.size());
    // The spans point into the history's own vectors without copying them; the history must not
    // change until the mean is taken.
    for (const auto& entry : rawEmbeddings) embeddings.emplace_back(entry.embedding);
    // Without a mean, the old embedding and updatedAt both stay as they were.
    if (auto mean = normalizedMean(embeddings)) {
        currentEmbedding = std::move(*mean);
        updatedAt = clock.now();
    }
}

void Speaker::updateMainEmbedding(std::span<const float> embedding, foundation::UUID segmentId, float segmentDuration,
                                  float alpha, const foundation::Clock& clock) {
    if (!(sumOfSquares(embedding) > minimumSumOfSquares)) return;
    const auto normalized = l2Normalized(embedding);
    // This comes before the blend because it recomputes the main embedding from a history that
    // already includes the new entry. With alpha 0.9 the result is then 0.9 × that mean + 0.1 ×
    // the new embedding, normalized again.
    addRawEmbedding(RawEmbedding(segmentId, normalized, clock.now()), clock);
    // The blend needs equal lengths. They differ when the first history entry has another length
    // than this embedding; the blend is then skipped, but duration and count still grow.
    if (currentEmbedding.size() == normalized.size())
        currentEmbedding = l2Normalized(blended(currentEmbedding, normalized, alpha));
    duration += segmentDuration;
    updatedAt = clock.now();
    updateCount = saturatingSum(updateCount, 1);
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(const foundation::UUID& segmentId,
                                                        const foundation::Clock& clock) {
    auto found = std::find_if(rawEmbeddings.begin(), rawEmbeddings.end(),
                              [&](const RawEmbedding& entry) { return entry.segmentId == segmentId; });
    if (found == rawEmbeddings.end()) return std::nullopt;
    // The entry is moved out before the erase, which shifts later entries into its place and
    // invalidates the iterator.
    RawEmbedding removed = std::move(*found);
    rawEmbeddings.erase(found);
    // If that was the last entry, there is no mean and the main embedding keeps its former value.
    recalculateMainEmbedding(clock);
    return removed;
}

void Speaker::mergeWith(const Speaker& other, std::optional<std::string> newName, const foundation::Clock& clock) {
    rawEmbeddings = mergedHistory(rawEmbeddings, other.rawEmbeddings, maxRawEmbeddings);
    duration += other.duration;
    if (newName) name = std::move(*newName);
    // Must follow the history merge: the other speaker influences the main embedding only through
    // its raw entries, not through its own main embedding.
    recalculateMainEmbedding(clock);
    // Set here too, because the recalculation leaves the date alone when the joined history is
    // empty.
    updatedAt = clock.now();
    updateCount = saturatingSum(updateCount, other.updateCount);
}

SendableSpeaker Speaker::toSendable() const { return SendableSpeaker(*this); }

SendableSpeaker::SendableSpeaker(std::int64_t id, std::string name, float duration, std::vector<float> mainEmbedding,
                                 foundation::Date createdAt, foundation::Date updatedAt)
    : id(id), name(std::move(name)), duration(duration), mainEmbedding(std::move(mainEmbedding)),
      createdAt(createdAt), updatedAt(updatedAt) {}

namespace {

// The string hash with its sign bit cleared: never negative (an absolute value would overflow
// for the lowest number) and stable within one run.
std::int64_t numberFromHash(const std::string& text) {
    const std::uint64_t hash = std::hash<std::string>()(text);
    // Clearing the top bit keeps the other 63: a hash of 0x8000000000000005 becomes 5.
    return static_cast<std::int64_t>(hash & 0x7fff'ffff'ffff'ffffULL);
}

}  // namespace

SendableSpeaker::SendableSpeaker(const Speaker& speaker)
    : id(parseTokenId(speaker.id()).value_or(numberFromHash(speaker.id()))), name(speaker.name),
      duration(speaker.duration), mainEmbedding(speaker.currentEmbedding), createdAt(speaker.createdAt),
      updatedAt(speaker.updatedAt) {}

std::string SendableSpeaker::displayName() const {
    return name.empty() ? "Speaker #" + std::to_string(id) : name;
}

}  // namespace velomir
