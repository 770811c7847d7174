/*
 * Turns the engine's offline frame probabilities into speaker turns. The engine finds the runs in
 * seconds, and each run is mapped back to frames to average its own slot's probability.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3SpeakerDiarizer.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace velomir {

DiarizationResult Nemotron3SpeakerDiarizer::diarize(std::span<const float> samples, const ProgressHandler& progress) {
    const auto offline = diarizer_.process(samples);
    const int speakers = diarizer_.config().numSpeakers;
    const float frameSeconds = diarizer_.config().frameDurationSeconds();
    DiarizationResult result;
    for (const auto& run : Nemotron3Diarizer::segments(offline.probabilities, offline.frameCount, speakers, threshold_,
                                                       frameSeconds, minDuration_)) {
        TimedSpeakerSegment turn;
        turn.speakerId = slotSpeakerId(run.speakerIndex);
        turn.startTimeSeconds = run.startSeconds;
        turn.endTimeSeconds = run.endSeconds;
        // Rounds to the nearest frame, because float division can land just under a whole number
        // and cutting would then shift the range.
        const auto first = std::size_t(std::lround(run.startSeconds / frameSeconds));
        // The limit keeps the index inside `probabilities`.
        const auto last = std::min(std::size_t(offline.frameCount), std::size_t(std::lround(run.endSeconds / frameSeconds)));
        double activity = 0;
        for (auto frame = first; frame < last; ++frame)
            activity += offline.probabilities[frame * std::size_t(speakers) + std::size_t(run.speakerIndex)];
        // An empty range scores 0 instead of dividing by zero.
        turn.qualityScore = last > first ? float(activity / double(last - first)) : 0.0f;
        result.segments.push_back(std::move(turn));
    }
    // Reported once, after all turns are built.
    if (progress) progress(1.0);
    return result;
}

}  // namespace velomir
