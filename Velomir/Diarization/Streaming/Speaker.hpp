#pragma once
// The speaker database's record of one known voice: identity, display name, a unit-length main
// embedding, speech time, timestamps, an update counter, a history of at most 50 raw embeddings
// (a decoded longer one is kept but never grows) and the permanence flag that protects it from
// being merged away or removed. Plain values: callers copy and change them in place. Every
// operation that reads "now" takes the clock, the system's by default.
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/UUID.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velomir {

// One history entry of a speaker: the embedding of one audio segment, stored unit-length.
struct RawEmbedding {
    RawEmbedding(foundation::UUID segmentId, std::span<const float> embedding, foundation::Date timestamp);
    // The fields as found, for decoders: nothing normalized.
    static RawEmbedding stored(foundation::UUID segmentId, std::vector<float> embedding,
                               foundation::Date timestamp);

    foundation::UUID segmentId;
    std::vector<float> embedding;
    foundation::Date timestamp;

private:
    RawEmbedding() = default;
};

struct SendableSpeaker;

class Speaker {
public:
    static constexpr std::size_t maxRawEmbeddings = 50;

    // A missing id becomes a new UUID's text, a missing name the id, missing dates now; the
    // embedding is stored normalized and does not enter the history.
    Speaker(std::optional<std::string> id, std::optional<std::string> name, std::span<const float> currentEmbedding,
            float duration, std::optional<foundation::Date> createdAt = std::nullopt,
            std::optional<foundation::Date> updatedAt = std::nullopt, bool isPermanent = false,
            const foundation::Clock& clock = foundation::SystemClock::shared());

    // Every field as found, for decoders: nothing normalized, no limit applied.
    struct Fields {
        std::string id, name;
        std::vector<float> currentEmbedding;
        float duration = 0;
        foundation::Date createdAt, updatedAt;
        std::int64_t updateCount = 1;
        std::vector<RawEmbedding> rawEmbeddings;
        bool isPermanent = false;
    };
    explicit Speaker(Fields fields);

    const std::string& id() const noexcept { return id_; }

    std::string name;
    std::vector<float> currentEmbedding;
    float duration = 0;
    foundation::Date createdAt, updatedAt;
    std::int64_t updateCount = 1;
    std::vector<RawEmbedding> rawEmbeddings;
    bool isPermanent = false;

    // Appends an entry whose sum of squares is above 0.01, dropping the oldest at the limit, and
    // recomputes the main embedding; weaker entries are ignored.
    void addRawEmbedding(RawEmbedding entry, const foundation::Clock& clock = foundation::SystemClock::shared());
    // Main embedding = the normalized mean of the history entries as long as the first one;
    // nothing happens for an empty history or an empty first entry.
    void recalculateMainEmbedding(const foundation::Clock& clock = foundation::SystemClock::shared());
    // Adds the observation to the history, blends the history mean with it (alpha weighs the
    // old embedding), adds the duration and counts the update; an embedding whose sum of squares
    // is at most 0.01 changes nothing.
    void updateMainEmbedding(std::span<const float> embedding, foundation::UUID segmentId, float duration,
                             float alpha, const foundation::Clock& clock = foundation::SystemClock::shared());
    // Removes the first entry of that segment and recomputes; nothing when none matches.
    std::optional<RawEmbedding> removeRawEmbedding(const foundation::UUID& segmentId,
                                                   const foundation::Clock& clock = foundation::SystemClock::shared());
    // Takes the other's history (the 50 newest, newest first, when both together hold more),
    // duration and update count; keeps this id, creation date and permanence.
    void mergeWith(const Speaker& other, std::optional<std::string> newName = std::nullopt,
                   const foundation::Clock& clock = foundation::SystemClock::shared());
    SendableSpeaker toSendable() const;

    // Identity is the id alone.
    bool operator==(const Speaker& other) const { return id_ == other.id_; }

private:
    std::string id_;
};

// A compact snapshot of a speaker with a numeric identifier.
struct SendableSpeaker {
    SendableSpeaker(std::int64_t id, std::string name, float duration, std::vector<float> mainEmbedding,
                    foundation::Date createdAt, foundation::Date updatedAt);
    // A decimal id is read as its number; any other id gives a non-negative number derived from
    // its hash, stable within one run of the process.
    explicit SendableSpeaker(const Speaker& speaker);

    std::string displayName() const;  // the name, or "Speaker #<id>" when it is empty
    bool operator==(const SendableSpeaker& other) const { return id == other.id && name == other.name; }

    std::int64_t id;
    std::string name;
    float duration;
    std::vector<float> mainEmbedding;
    foundation::Date createdAt, updatedAt;
};

// How known speakers meet the database when they are loaded into it.
enum class SpeakerInitializationMode { reset, merge, overwrite, skip };

}  // namespace velomir

template <>
struct std::hash<velomir::Speaker> {
    std::size_t operator()(const velomir::Speaker& speaker) const noexcept {
        return std::hash<std::string>()(speaker.id());
    }
};

template <>
struct std::hash<velomir::SendableSpeaker> {
    std::size_t operator()(const velomir::SendableSpeaker& speaker) const noexcept {
        return std::hash<std::int64_t>()(speaker.id);
    }
};
