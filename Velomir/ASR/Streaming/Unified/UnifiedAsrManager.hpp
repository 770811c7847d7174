#pragma once
// The Parakeet Unified offline recognizer: a whole recording cut into 15 s windows that overlap
// by 2 s (UnifiedBatchLayout), each run through the offline encoder (its fixed 15 s input
// zero-padded) and decoded greedily from a fresh decoder state, the windows' tokens joined across
// their seams by the long-audio merger (ChunkProcessor's merge and seam-word clean-up) on one
// clock of 80 ms frames from the recording's start. A boosting session, when set, rescores the
// finished text once against the whole audio.
//
// As a streaming recognizer it is a batch one: appended audio is only collected and finish()
// transcribes all of it; the audio stays until that succeeds, so a failed finish() can be
// repeated.
//
// Serialized (UnifiedAsrManagerBase): every public call holds the object's lock for its whole length (so audio appended
// during a finish() waits for the next recording instead of being lost) and blocks on the
// models; the partial callback runs after the lock is released. Logs under "UnifiedOffline".
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Chunked/ChunkToken.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManagerBase.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedBatchLayout.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

class UnifiedAsrManager : public UnifiedAsrManagerBase {
public:
    struct TranscriptionWithTimings {
        std::string text;
        std::vector<TokenTiming> tokenTimings;
    };

    // Loads nothing (the base's defaults); the mel front end takes the encoder's 15 s input.
    UnifiedAsrManager(std::optional<coreml::MLModelConfiguration> mlConfiguration, UnifiedConfig config,
                      UnifiedEncoderPrecision encoderPrecision);
    ~UnifiedAsrManager() override;

    const UnifiedBatchLayout& layout() const noexcept { return layout_; }
    // "Parakeet Unified 0.6B (offline 15s batch)".
    std::string displayName() const override;

    // Loads and installs the whole set in `from` (logs "Loading Parakeet Unified offline CoreML
    // models from <from>..." and "Parakeet Unified offline models loaded (15 s window, 2 s
    // overlap)."); throws the first failure and keeps what it had.
    void loadModels(const std::filesystem::path& from) override;
    // Stores `configuration` when given, fetches the offline files of "parakeet-unified-en-0.6b"
    // below `to` (the package's models folder when absent) with the model cache's load recovery,
    // and loads them from there.
    void downloadAndLoadModels(const std::optional<std::filesystem::path>& to = std::nullopt,
                               const std::optional<coreml::MLModelConfiguration>& configuration = std::nullopt,
                               DownloadProgressHandler progressHandler = {});
    void loadModels() override;
    using UnifiedAsrManagerBase::loadModels;

    // The boosting session (configureVocabularyBoosting's, or a ready one) for every later
    // transcription; a failed configuration keeps the earlier session.
    void setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer) override;

    // The text of 16 kHz mono samples (ASRError::notInitialized without models; the models'
    // errors fail the whole call). Leave the collected audio alone.
    std::string transcribe(std::span<const float> samples);
    TranscriptionWithTimings transcribeWithTimings(std::span<const float> samples);
    std::string transcribeBuffer(const avfoundation::AVAudioPCMBuffer& buffer);
    // Every window decoded and merged; the tokens are timed on the recording's frame clock.
    std::vector<ChunkToken> decodeWindows(std::span<const float> samples);
    // Samples [start, end) decoded as one window from a fresh decoder state (at most 15 s).
    std::vector<ChunkToken> decodeWindow(std::span<const float> samples, std::int64_t start, std::int64_t end);

    void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) override;
    void appendSamples(std::span<const float> samples);
    // Nothing: the audio waits for finish().
    void processBufferedAudio() override;
    // Transcribes the collected audio; on success empties it and tells the partial callback.
    std::string finish() override;
    // The text of the last successful finish().
    std::string currentTranscript() const override;
    // Forgets the collected audio and the last text; renews the decoder state. cleanup() logs
    // "UnifiedAsrManager resources cleaned up".
    void reset() override;

    std::size_t bufferedSampleCount() const;

private:
    std::vector<ChunkToken> decodeWindowLocked(std::span<const float> samples, std::int64_t start, std::int64_t end);
    std::vector<ChunkToken> decodeWindowsLocked(std::span<const float> samples);
    TranscriptionWithTimings transcribeLocked(std::span<const float> samples, bool withTimings);
    void resetLocked() override;

    const UnifiedBatchLayout layout_;
    std::vector<float> bufferedSamples_;
    std::string lastTranscript_;
};

}  // namespace velomir
