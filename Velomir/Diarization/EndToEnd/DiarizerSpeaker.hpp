#pragma once
// The object of one speaker slot of a diarizer timeline: an optional name and the slot's
// finalized and tentative segments. Shared between the timeline and its readers and thread-safe
// on its own: one lock guards the lists, the name and the index, and lists are handed out as
// copies. A speaker never takes the timeline's lock; the timeline takes a speaker's lock only
// while it holds its own.
#include "Velomir/Diarization/EndToEnd/DiarizerSegment.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class DiarizerSpeaker {
public:
    struct Snapshot {
        std::optional<std::string> name;
        std::int64_t index = 0;
        std::vector<DiarizerSegment> finalizedSegments;
        std::vector<DiarizerSegment> tentativeSegments;
    };
    using Segments = std::vector<DiarizerSegment>;

    DiarizerSpeaker(foundation::UUID id, std::int64_t index, std::optional<std::string> name = std::nullopt);
    // A fresh id; name, index and both lists from the snapshot.
    explicit DiarizerSpeaker(const Snapshot& snapshot);
    DiarizerSpeaker(const DiarizerSpeaker&) = delete;
    DiarizerSpeaker& operator=(const DiarizerSpeaker&) = delete;

    const foundation::UUID& id() const noexcept { return id_; }
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    std::int64_t index() const;
    void setIndex(std::int64_t index);

    Segments finalizedSegments() const;
    void setFinalizedSegments(Segments segments);
    // Copies the list out, lets `change` edit the copy without the lock held, writes it back.
    void modifyFinalizedSegments(const std::function<void(Segments&)>& change);
    Segments tentativeSegments() const;
    void setTentativeSegments(Segments segments);
    void modifyTentativeSegments(const std::function<void(Segments&)>& change);

    // The name, else "Speaker <index>".
    std::string displayName() const;
    bool hasSegments() const;
    std::size_t segmentCount() const;
    std::size_t finalizedSegmentCount() const;
    std::size_t tentativeSegmentCount() const;
    // The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> lastSegment() const;
    // Seconds of the segments (each its frame duration × frame count), finalized then tentative.
    float speechDuration() const;
    float finalizedSpeechDuration() const;
    float tentativeSpeechDuration() const;
    std::int64_t speechFrameCount() const;
    std::int64_t finalizedSpeechFrameCount() const;
    std::int64_t tentativeSpeechFrameCount() const;

    // The tentative segments join the finalized list as they are (isFinalized stays false).
    void finalizeTentativeSegments();
    void clearSegments();
    // The snapshot's index and lists, and its name unless `keepName`.
    void apply(const Snapshot& snapshot, bool keepName);
    Snapshot snapshot() const;
    void clearTentativeSegments(bool keepCapacity);
    void appendTentative(DiarizerSegment segment);
    void appendFinalized(DiarizerSegment segment);
    // To the list the segment's isFinalized names.
    void append(DiarizerSegment segment);
    std::optional<DiarizerSegment> popLastTentative();
    std::optional<DiarizerSegment> popLastFinalized();
    std::optional<DiarizerSegment> popLast(bool finalized);
    // The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> popLastSegment();
    // The segment lastSegment gives, removed only when `accept` says so. Runs under this
    // speaker's lock, so `accept` must not call this speaker; what it throws passes through and
    // nothing is removed.
    std::optional<DiarizerSegment> popLastSegment(const std::function<bool(const DiarizerSegment&)>& accept);

private:
    mutable std::mutex mutex_;
    const foundation::UUID id_;
    std::optional<std::string> name_;
    std::int64_t index_;
    Segments finalized_;
    Segments tentative_;
};

}  // namespace velomir
