#pragma once
// The end-to-end diarizers behind the diarizers' one face. Their own calls fill a timeline;
// diarizationResultOf turns one into speaker turns: every speaker's finalized segments, then its
// tentative ones, in time order (equal starts in speaker order), each with the segment's id and
// mean activity as its quality, the speaker's name as its id or else "S" and its slot counted
// from 1. No database, embeddings or timings.
//   EndToEndSpeakerDiarizer: a streaming end-to-end diarizer (Diarizer: streaming Sortformer,
//     LS-EEND) over a whole recording: processComplete at 16 kHz, the look-ahead finalized at the
//     end, enrolled speakers kept as the engine decides; its sample count progress as a share,
//     the whole told when the call is done.
//   OfflineSortformerSpeakerDiarizer: the offline Sortformer's process at 16 kHz.
// The models are loaded by the caller.
#include "Velomir/Diarization/EndToEnd/Diarizer.hpp"
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"
#include "Velomir/Diarization/EndToEnd/OfflineSortformerDiarizer.hpp"
#include "Velomir/Diarization/SpeakerDiarizer.hpp"

namespace velomir {

DiarizationResult diarizationResultOf(const DiarizerTimeline& timeline);

class EndToEndSpeakerDiarizer final : public SpeakerDiarizer {
public:
    explicit EndToEndSpeakerDiarizer(Diarizer& diarizer) : diarizer_(diarizer) {}
    DiarizationResult diarize(std::span<const float> samples, const ProgressHandler& progress = {}) override;

private:
    Diarizer& diarizer_;
};

class OfflineSortformerSpeakerDiarizer final : public SpeakerDiarizer {
public:
    explicit OfflineSortformerSpeakerDiarizer(OfflineSortformerDiarizer& diarizer) : diarizer_(diarizer) {}
    DiarizationResult diarize(std::span<const float> samples, const ProgressHandler& progress = {}) override;

private:
    OfflineSortformerDiarizer& diarizer_;
};

}  // namespace velomir
