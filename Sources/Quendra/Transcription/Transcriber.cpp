/*
 * Loads a recognizer on demand and runs recognitions on it, reusing chunks decoded while the
 * recording was still going on. Every recognition first passes through recognizer(), which returns
 * the loaded one or joins the load under way. The recording calls feed recording_, and
 * transcribeScored() collects its decoded chunks. mutex_ guards the shared members but is never
 * held during a load or a recognition.
 */
#include "Sources/Quendra/Transcription/Transcriber.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Chunked/RecordingChunks.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"

namespace quendra {

velomir::AsrModels loadSpeechModels(velomir::AsrModelVersion version, const ModelDownloadObserver& download) {
    return downloadSpeechModel("speech model (" + SpeechModel::displayName(version) + ")", version,
                               ModelSources::shared(), download);
}

Transcriber::Transcriber(velomir::AsrModelVersion version, ModelLoader loader)
    : version_(version),
      loader_(loader ? std::move(loader) : ModelLoader([](velomir::AsrModelVersion v) { return loadSpeechModels(v); })) {}

Transcriber::~Transcriber() = default;

std::shared_ptr<velomir::AsrManager> Transcriber::makeRecognizer() const {
    velomir::AsrModels models = loader_(version_);
    auto manager = std::make_shared<velomir::AsrManager>(velomir::ASRConfig::defaultConfig());
    manager->initialize(std::move(models));
    // Reached only when loading and initializing did not throw, so a failed load is not marked.
    if (version_ == velomir::AsrModelVersion::ultra) SpeechModel::markUltraLoaded();
    return manager;
}

// The first caller finds neither asr_ nor loading_, so its promise becomes the shared load;
// callers arriving meanwhile copy that future. Four calls at once thus run the loader once.
std::shared_ptr<velomir::AsrManager> Transcriber::recognizer() {
    std::promise<std::shared_ptr<velomir::AsrManager>> promise;
    std::shared_future<std::shared_ptr<velomir::AsrManager>> load;
    bool runsTheLoad = false;
    {
        std::lock_guard lock(mutex_);
        if (asr_) return asr_;
        if (!loading_.valid()) {
            loading_ = promise.get_future().share();
            runsTheLoad = true;
        }
        load = loading_;
    }
    if (runsTheLoad) {
        // The download runs outside the lock, so other callers only wait on the shared load.
        try {
            auto manager = makeRecognizer();
            {
                std::lock_guard lock(mutex_);
                asr_ = manager;
            }
            promise.set_value(std::move(manager));
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                // Cleared before the waiters are told, so one that retries on seeing the error
                // gets a new load, not the old exception.
                loading_ = {};  // the next call starts a fresh load
            }
            promise.set_exception(std::current_exception());
        }
    }
    // Waits if needed, and rethrows a load's error in every caller that shared it.
    return load.get();
}

void Transcriber::load() { recognizer(); }

void Transcriber::warmUp() {
    try {
        // Goes the whole way of a real recognition, so it also loads the model when that has not
        // happened yet.
        transcribeScored(std::vector<float>(16000, 0.0f));
    } catch (...) {
        // The real dictation reports what is wrong; warming up only saves time.
    }
}

std::string Transcriber::transcribe(const std::vector<float>& samples) {
    return transcribeScored(samples).first;
}

std::pair<std::string, std::optional<HeardScores>> Transcriber::transcribeScored(
    const std::vector<float>& samples) {
    auto asr = recognizer();
    // Made per call, so simultaneous recognitions do not mix their decoding.
    auto state = velomir::TdtDecoderState::make(asr->decoderLayerCount());
    std::shared_ptr<const velomir::ChunkProcessor::DecodedChunks> decodedAhead;
    {
        // The recognizer takes those of its own plan: none for a recording it decodes whole.
        std::shared_ptr<velomir::RecordingChunks> recording;
        {
            std::lock_guard lock(mutex_);
            // During a recording, a short live check that is decoded whole skips the chunks; once
            // the recording has ended they are always asked for.
            if (!recordingUnderWay_ || asr->decodesInChunks(samples.size())) recording = recording_;
        }
        // Called outside the lock on an owned pointer, so the recording calls are not held up by
        // it.
        if (recording) decodedAhead = recording->decoded();
    }
    velomir::ASRResult result = asr->transcribeSamples(samples, state, std::nullopt, decodedAhead.get());
    HeardScores scores = HeardScores::from(result, samples);
    return {unicode::trimmedWhitespace(result.text), std::move(scores)};
}

void Transcriber::recordingStarted() {
    std::lock_guard lock(mutex_);
    recordingUnderWay_ = true;
    // A recording begun before the model is loaded gets no chunks made for it. The flag is set all
    // the same, as transcribeScored() reads it.
    if (!asr_) return;
    if (!recording_) recording_ = std::make_shared<velomir::RecordingChunks>(*asr_);
    recording_->begin();
}

bool Transcriber::recordingWants(std::size_t recordedSamples) const {
    std::lock_guard lock(mutex_);
    return recording_ && recording_->wants(recordedSamples);
}

void Transcriber::recordingHeard(std::vector<float> samples) {
    std::lock_guard lock(mutex_);
    if (recording_) recording_->heard(std::move(samples));
}

bool Transcriber::recordingBusy() const {
    std::lock_guard lock(mutex_);
    return recording_ && recording_->working();
}

void Transcriber::recordingEnded(bool discarded) {
    std::lock_guard lock(mutex_);
    recordingUnderWay_ = false;
    // end() leaves recording_ in place: the recognition that follows takes its chunks, and the
    // next recording begins on the same object.
    if (recording_) recording_->end(discarded);
}

}  // namespace quendra
