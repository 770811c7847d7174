// Enrollment: a known speaker's clip runs through the live model state, which keeps that voice in
// one slot from then on; the slot most active over the clip is named on the timeline, which then
// starts afresh with its names. Whatever does not take (no speech, a slot named otherwise, a
// refusal, an error) puts front end, timeline and frame count back as they were.
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDDiarizer.hpp"

#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDError.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace velomir {

std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(std::span<const float> audio,
                                                               std::optional<double> sourceSampleRate,
                                                               std::optional<std::string> name,
                                                               bool overwritingAssignedSpeakerName) {
    if (!session_) throw LSEENDError::notInitialized();
    auto sessionSnapshot = session_->snapshot();
    const auto timelineSnapshot = timeline_->snapshot();
    const std::int64_t framesBefore = framesFedToModel_;
    auto rollBack = [&] {
        session_->restore(std::move(sessionSnapshot), false);
        timeline_->restore(timelineSnapshot, false);
        framesFedToModel_ = framesBefore;
    };
    try {
        if (timeline_->hasSegments()) logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");
        session_->flush(true);
        processQueuedChunks(true);

        std::set<std::int64_t> occupied;
        for (const auto& [index, speaker] : timeline_->speakers())
            if (!name || speaker->name()) occupied.insert(index);

        // A run the live stream left open is only reported once the clip's frames close it; only
        // the clip's own frames count for a slot.
        const std::int64_t clipStart = timeline_->numFinalizedFrames();
        session_->addAudio(audio, sourceSampleRate, false);
        session_->flush(true);
        const auto update = processQueuedChunks(false);
        if (!update || update->finalizedSegments.empty()) {
            rollBack();
            return nullptr;
        }
        std::map<std::int64_t, float> scores;
        for (const auto* list : {&update->finalizedSegments, &update->tentativeSegments})
            for (const auto& segment : *list)
                if (segment.endFrame > clipStart)
                    scores[segment.speakerIndex] +=
                        segment.activity * float(segment.endFrame - std::max(segment.startFrame, clipStart));
        if (scores.empty()) {
            rollBack();
            return nullptr;
        }
        auto best = scores.begin();
        for (auto it = std::next(scores.begin()); it != scores.end(); ++it) {
            const bool bestTaken = occupied.count(best->first) > 0, candidateTaken = occupied.count(it->first) > 0;
            if ((bestTaken && !candidateTaken) || (bestTaken == candidateTaken && it->second > best->second)) best = it;
        }
        if (overwritingAssignedSpeakerName || !name || !occupied.count(best->first)) {
            if (auto speaker = timeline_->registerSpeaker(name, best->first)) {
                auto held = timeline_->lock();
                timeline_->resetUnlocked(true, held);
                framesFedToModel_ = 0;
                return speaker;
            }
        }
        rollBack();
        return nullptr;
    } catch (...) {
        rollBack();
        throw;
    }
}

}  // namespace velomir
