// The wake listener's voice detector: the application's detector model, run chunk by chunk with
// the segmentation the wake checks are tuned to.
#include "Sources/Quendra/Hotkey/Listener.hpp"

#include "Sources/Quendra/Transcription/VoiceDetector.hpp"
#include "Velomir/VAD/VadManager.hpp"

#include <memory>

namespace quendra {

Listener::DetectorLoader Listener::voiceDetectorLoader() {
    return [](std::string& source) -> Detector {
        auto loaded = loadVoiceDetector();
        source = loaded.source;
        velomir::VadSegmentationConfig config;
        config.minSpeechDuration = 0.15;
        config.minSilenceDuration = 0.4;
        config.maxSpeechDuration = 14;
        config.speechPadding = 0.1;
        config.silenceThresholdForSplit = 0.3f;
        config.negativeThreshold.reset();
        config.negativeThresholdOffset = 0.15f;
        config.minSilenceAtMaxSpeech = 0.098;
        config.useMaxPossibleSilenceAtMaxSpeech = true;
        auto state = std::make_shared<velomir::VadStreamState>(velomir::VadManager::makeStreamState());
        return [detector = loaded.detector, state, config](std::span<const float> chunk) {
            auto result = detector->processStreamingChunk(chunk, *state, config, false, 1);
            *state = result.state;
            DetectorStep step;
            step.probability = result.probability;
            if (result.event) {
                step.started = result.event->isStart();
                step.ended = result.event->isEnd();
            }
            return step;
        };
    };
}

}  // namespace quendra
