#pragma once
// The Nemotron 3 diarizer behind the diarizers' one face: the whole recording through the
// engine's offline process, its speakers' runs of frames above the threshold and at least the
// shortest duration (both fixed when the adapter is made) as the turns, ids "S" and the slot
// counted from 1, the run's mean activity as its quality. No database, embeddings or timings.
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Diarizer.hpp"
#include "Velomir/Diarization/SpeakerDiarizer.hpp"

namespace velomir {

class Nemotron3SpeakerDiarizer final : public SpeakerDiarizer {
public:
    explicit Nemotron3SpeakerDiarizer(Nemotron3Diarizer& diarizer, float threshold = 0.5f, float minDuration = 0.05f)
        : diarizer_(diarizer), threshold_(threshold), minDuration_(minDuration) {}

    DiarizationResult diarize(std::span<const float> samples, const ProgressHandler& progress = {}) override;

private:
    Nemotron3Diarizer& diarizer_;
    float threshold_;
    float minDuration_;
};

}  // namespace velomir
