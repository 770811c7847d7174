// Creation, the stream's audio intake, chunk loop, finish and reset, and the protocol answers.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"

#include "Velomir/ASR/Streaming/StreamingAsrUtils.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include <string>

namespace velomir {

// Runs the streaming side of a recognizer: incoming buffers are converted and appended to one
// sample buffer, whole chunks are taken off its front and processed, and finish() turns the
// collected token ids into text. All shared state is reached through calls_, and the methods
// ending in Locked expect their caller to be inside it already. Models must be in place before
// anything is processed, though audio may be appended earlier. finish() clears the collected
// tokens, while reset() also clears the audio, the counters and the model states.
StreamingNemotronAsrManager::StreamingNemotronAsrManager(std::optional<coreml::MLModelConfiguration> mlConfiguration,
                                                         std::optional<NemotronChunkSize> chunkSize)
    : requestedChunkSize_(chunkSize),
      mlConfiguration_(mlConfiguration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine))) {}

StreamingNemotronAsrManager::~StreamingNemotronAsrManager() = default;

NemotronStreamingConfig StreamingNemotronAsrManager::config() const {
    const auto lock = calls_.lock();
    return config_;
}

coreml::MLModelConfiguration StreamingNemotronAsrManager::mlConfiguration() const {
    const auto lock = calls_.lock();
    return mlConfiguration_;
}

// Uses config() rather than config_, so the chunk length is read under the lock.
std::string StreamingNemotronAsrManager::displayName() const {
    return "Nemotron 0.6B (" + std::to_string(config().chunkMs) + "ms)";
}

// The tokenizer is not part of this check: chunks can be processed without one, and only
// finishing, which needs text, asks for it separately.
void StreamingNemotronAsrManager::requireModelsLocked() const {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_) throw ASRError::notInitialized();
}

void StreamingNemotronAsrManager::appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) {
    // No model check here, so audio can be queued before the models are loaded; it waits for the
    // next processing call.
    calls_.run([&] { StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_); });
}

std::string StreamingNemotronAsrManager::processBuffer(const avfoundation::AVAudioPCMBuffer& buffer) {
    calls_.run([&] {
        // Checked before the append, so a call that throws for missing models has not added its
        // audio to the buffer.
        requireModelsLocked();
        StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
        runChunkLoopLocked();
    });
    // The result is always empty; the text is obtained from finish() or currentTranscript().
    return "";
}

void StreamingNemotronAsrManager::processBufferedAudio() {
    calls_.run([&] {
        requireModelsLocked();
        runChunkLoopLocked();
    });
}

void StreamingNemotronAsrManager::runChunkLoopLocked() {
    const auto chunk = std::size_t(config_.chunkSamples());
    // A remainder shorter than a chunk stays for the next call: with a chunk of 100 and 250
    // samples buffered, two chunks run and 50 samples remain.
    while (audioBuffer_.size() >= chunk) {
        // The span points into audioBuffer_, so the samples may be erased only after the chunk is
        // done. If processing throws, the chunk is still at the front.
        processChunkLocked(std::span<const float>(audioBuffer_.data(), chunk));
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + std::ptrdiff_t(chunk));
    }
}

std::string StreamingNemotronAsrManager::finish() { return finishWithTokenTimings().first; }

std::pair<std::string, std::vector<TokenTiming>> StreamingNemotronAsrManager::finishWithTokenTimings() {
    std::pair<std::string, std::vector<TokenTiming>> result;
    calls_.run([&] {
        if (!tokenizer_) throw ASRError::notInitialized();
        requireModelsLocked();
        // Has to run before the transcript is read, since the last audio can still add tokens.
        StreamingAsrUtils::processRemainingAudio(audioBuffer_, std::size_t(config_.chunkSamples()),
                                                 [&](std::span<const float> chunk) { processChunkLocked(chunk); });
        result.first = transcriptLocked();
        lastFinishTokenTimings_ = std::move(accumulatedTokenTimings_);
        // A moved-from vector has no specified content, so it is cleared explicitly. From here
        // tokenTimings() is empty until new tokens arrive.
        accumulatedTokenTimings_.clear();
        accumulatedTokenIds_.clear();
        result.second = lastFinishTokenTimings_;
    });
    return result;
}

void StreamingNemotronAsrManager::reset() {
    calls_.run([&] { resetLocked(); });
}

void StreamingNemotronAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimings_.clear();
    lastFinishTokenTimings_.clear();
    processedChunks_ = 0;
    absoluteFrameBase_ = 0;
    // A failure to reset the model states is logged and not passed on. It comes last, so buffers,
    // tokens and counters are already cleared by then.
    try {
        resetStatesLocked();
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
}

std::string StreamingNemotronAsrManager::transcriptLocked() const {
    // An empty text without a tokenizer lets currentTranscript() be called before loading.
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : std::string();
}

void StreamingNemotronAsrManager::setPartialCallback(StreamingTranscriptCallback callback) {
    const auto lock = calls_.lock();
    partialCallback_ = std::move(callback);
}

std::string StreamingNemotronAsrManager::currentTranscript() const {
    const auto lock = calls_.lock();
    return transcriptLocked();
}

std::vector<TokenTiming> StreamingNemotronAsrManager::tokenTimings() const {
    const auto lock = calls_.lock();
    return accumulatedTokenTimings_;
}

int StreamingNemotronAsrManager::processedChunks() const {
    const auto lock = calls_.lock();
    return processedChunks_;
}

std::int64_t StreamingNemotronAsrManager::absoluteFrameBase() const {
    const auto lock = calls_.lock();
    return absoluteFrameBase_;
}

std::size_t StreamingNemotronAsrManager::bufferedSamples() const {
    const auto lock = calls_.lock();
    return audioBuffer_.size();
}

}  // namespace velomir
