// The engines a file transcription runs with in the application: the offline diarizer for
// speaker labels and the user's dictionary from the settings.
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include "Sources/Quendra/Settings/Settings.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"

namespace quendra::FileTranscription {

namespace {

class OfflineSpeakerLabeller final : public SpeakerLabeller {
public:
    void prepare() override { manager_.prepareModels(); }
    std::vector<velomir::TimedSpeakerSegment> segments(const std::filesystem::path& samples,
                                                       const std::function<void(int, int)>& progress) override {
        return manager_.process(samples, progress).segments;
    }

private:
    velomir::OfflineDiarizerManager manager_{velomir::OfflineDiarizerConfig::defaults()};
};

}  // namespace

Engines defaultEngines() {
    Engines engines;
    engines.makeSpeakerLabeller = [] { return std::make_unique<OfflineSpeakerLabeller>(); };
    engines.dictionary = [] { return Settings::shared().dictionary.get(); };
    return engines;
}

}  // namespace quendra::FileTranscription
