#pragma once
// The streaming diarizer behind the diarizers' one face: diarize is the manager's diarize of the
// samples at 16 kHz, its times shifted by the start fixed when the adapter is made; the speaker
// database carries over from one call to the next, as the manager keeps it. The models are
// initialized by the caller.
#include "Velomir/Diarization/SpeakerDiarizer.hpp"
#include "Velomir/Diarization/Streaming/DiarizerManager.hpp"

namespace velomir {

class StreamingSpeakerDiarizer final : public SpeakerDiarizer {
public:
    explicit StreamingSpeakerDiarizer(DiarizerManager& manager, double startTime = 0)
        : manager_(manager), startTime_(startTime) {}

    DiarizationResult diarize(std::span<const float> samples, const ProgressHandler& progress = {}) override {
        return manager_.diarize(samples, 16000, progress, startTime_);
    }

private:
    DiarizerManager& manager_;
    double startTime_;
};

}  // namespace velomir
