// The engines a file transcription runs with in the application: a recognizer of its own on the
// chosen speech model, the offline diarizer for speaker labels and the user's dictionary.
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"

#include <thread>

namespace quendra::FileTranscription {

namespace {

// Each transcription builds its own recognizer: the dictation's transcriber is not shared, and
// the model files are cached, so only the first use downloads.
class SpeechPackageRecognizer final : public FileRecognizer {
public:
    void prepare(const ModelDownloadObserver& download) override {
        manager_ = std::make_unique<velomir::AsrManager>(velomir::ASRConfig::defaultConfig());
        manager_->initialize(loadSpeechModels(chosenSpeechModel(), download));
    }

    std::vector<velomir::TokenTiming> recognize(const std::filesystem::path& samples,
                                                const std::function<void(double)>& progress) override {
        auto stream = manager_->progressStream();
        std::thread relay([stream, progress] {
            try {
                while (auto value = stream->next()) progress(*value);
            } catch (...) {
                // A failed recognition ends its stream with the error; the call reports it.
            }
        });
        // The stream ends when the recognizer finishes it; ending it here as well stops the relay
        // on every way out (the recognizer goes with this call).
        struct StopRelay {
            std::shared_ptr<velomir::ProgressEmitter::Stream> stream;
            std::thread& relay;
            ~StopRelay() {
                stream->finish();
                relay.join();
            }
        } stop{stream, relay};
        velomir::TdtDecoderState state = velomir::TdtDecoderState::make(manager_->decoderLayerCount());
        auto result = manager_->transcribeURL(samples, state);
        return result.tokenTimings.value_or(std::vector<velomir::TokenTiming>{});
    }

private:
    std::unique_ptr<velomir::AsrManager> manager_;
};

class OfflineSpeakerLabeller final : public SpeakerLabeller {
public:
    // The first use downloads the small speaker models, from our model copy first.
    void prepare(const ModelDownloadObserver& download) override {
        manager_ = downloadSpeakerModels("speaker models", ModelSources::shared(), download);
    }
    std::vector<velomir::TimedSpeakerSegment> segments(const std::filesystem::path& samples,
                                                       const std::function<void(int, int)>& progress) override {
        return manager_->process(samples, progress).segments;
    }

private:
    std::unique_ptr<velomir::OfflineDiarizerManager> manager_;
};

}  // namespace

Engines defaultEngines() {
    Engines engines;
    engines.makeRecognizer = [] { return std::make_unique<SpeechPackageRecognizer>(); };
    engines.makeSpeakerLabeller = [] { return std::make_unique<OfflineSpeakerLabeller>(); };
    engines.dictionary = [] { return Settings::shared().dictionary.get(); };
    return engines;
}

}  // namespace quendra::FileTranscription
