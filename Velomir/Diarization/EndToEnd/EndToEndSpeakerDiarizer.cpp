/*
 * Runs a diarizer over a whole recording and flattens the timeline it fills into one list of
 * speaker turns. Both diarize methods pass the samples on as 16 kHz audio, report progress if a
 * handler is given, and end in diarizationResultOf, which gathers turns speaker by speaker and
 * then sorts them by start time.
 */
#include "Velomir/Diarization/EndToEnd/EndToEndSpeakerDiarizer.hpp"

#include <algorithm>
#include <string>
#include <tuple>

namespace velomir {

namespace {

constexpr double kEndToEndFaceSampleRate = 16000;

void appendTimelineSegmentsAsTurns(std::vector<TimedSpeakerSegment>& turns, const std::string& speakerId,
                 const DiarizerSpeaker::Segments& segments) {
    for (const auto& segment : segments) {
        TimedSpeakerSegment turn;
        turn.id = segment.id();
        turn.speakerId = speakerId;
        turn.startTimeSeconds = segment.startTime();
        turn.endTimeSeconds = segment.endTime();
        turn.qualityScore = segment.activity;
        turns.push_back(std::move(turn));
    }
}

}  // namespace

DiarizationResult diarizationResultOf(const DiarizerTimeline& timeline) {
    DiarizationResult result;
    std::vector<std::int64_t> slots;  // each turn's slot, for the order of equal starts
    for (const auto& [slot, speaker] : timeline.speakers()) {
        if (!speaker) continue;
        const auto id = speaker->name().value_or(slotSpeakerId(speaker->index()));
        appendTimelineSegmentsAsTurns(result.segments, id, speaker->finalizedSegments());
        appendTimelineSegmentsAsTurns(result.segments, id, speaker->tentativeSegments());
        // resize fills just the entries added for this speaker: three turns from slot 0 and two
        // from slot 1 give 0, 0, 0, 1, 1. It must follow both appends, or the tentative turns
        // would get the next speaker's slot.
        slots.resize(result.segments.size(), slot);
    }
    // Sorts indices because the key is split over two parallel vectors; moving the turns alone
    // would part them from their slots.
    std::vector<std::size_t> order(result.segments.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(result.segments[a].startTimeSeconds, slots[a]) < std::tie(result.segments[b].startTimeSeconds, slots[b]);
    });
    std::vector<TimedSpeakerSegment> ordered;
    ordered.reserve(order.size());
    // Each index occurs once in order, so no turn is moved from twice.
    for (const auto i : order) ordered.push_back(std::move(result.segments[i]));
    result.segments = std::move(ordered);
    return result;
}

DiarizationResult EndToEndSpeakerDiarizer::diarize(std::span<const float> samples, const ProgressHandler& progress) {
    // The engine counts the samples its chunks took; the last, padded look-ahead is not among them,
    // so the whole is told once the call is done.
    double told = 0;
    Diarizer::ProgressCallback samplesDone;
    if (progress)
        samplesDone = [&](std::int64_t processed, std::int64_t total, std::int64_t) {
            // The share is capped at 1, and a total of 0 counts as done, which avoids a division
            // by zero.
            told = total > 0 ? std::min(1.0, double(processed) / double(total)) : 1.0;
            progress(told);
        };
    const auto timeline = diarizer_.processComplete(samples, kEndToEndFaceSampleRate, std::nullopt, true, samplesDone);
    if (progress && told < 1.0) progress(1.0);
    return diarizationResultOf(*timeline);
}

DiarizationResult OfflineSortformerSpeakerDiarizer::diarize(std::span<const float> samples, const ProgressHandler& progress) {
    const auto timeline = diarizer_.process(samples, kEndToEndFaceSampleRate);
    if (progress) progress(1.0);
    return diarizationResultOf(*timeline);
}

}  // namespace velomir
