#pragma once
// The offline pipeline behind the diarizers' one face: diarize is the manager's process of the
// samples, its chunk count progress told as a share. The models are prepared by the caller.
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "Velomir/Diarization/SpeakerDiarizer.hpp"

#include <vector>

namespace velomir {

class OfflineSpeakerDiarizer final : public SpeakerDiarizer {
public:
    explicit OfflineSpeakerDiarizer(OfflineDiarizerManager& manager) : manager_(manager) {}

    DiarizationResult diarize(std::span<const float> samples, const ProgressHandler& progress = {}) override {
        OfflineDiarizerManager::ProgressHandler chunks;
        if (progress)
            chunks = [&progress](int completed, int total) { progress(total > 0 ? double(completed) / total : 1.0); };
        return manager_.process(std::vector<float>(samples.begin(), samples.end()), chunks);
    }

private:
    OfflineDiarizerManager& manager_;
};

}  // namespace velomir
