#pragma once
// The Parakeet Unified streaming recognizer: one live stream through the Unified encoder in
// windows of 5.6 s of left context, one chunk and its look-ahead (UnifiedStreamingWindower),
// decoding greedily only the frames no earlier window decoded, so the text trails the audio by
// the variant's latency (2080, 1120, 640 or 320 ms).
//
// Appended audio is converted to 16 kHz mono float and kept from one window before the windower's
// end on. Each window's samples are zero-padded to the encoder's fixed length, its features
// normalized (UnifiedMelExtractor), the encoder run, and its new frames (from decodedFrames up to
// the look-ahead) decoded from the carried decoder state; decodedFrames moves on only when that
// decode succeeded, so a failed window's frames are decoded by the next window, whose left
// context covers them. Tokens are timed on the 80 ms grid from the start of the stream
// (UnifiedTokenTimings); takeTokenTimings hands them over once. finish() decodes the rest in a
// flushing window without look-ahead.
//
// With vocabulary boosting, pieces wait in a pending list with the audio they were heard in; once
// 15 s of audio are kept, every word but the last is rescored and committed (finish commits all),
// and the kept audio then starts 1 s before the first pending piece.
//
// Serialized (UnifiedAsrManagerBase): every public call holds the object's lock for its whole length (so a second call
// cannot take a window while one is being decoded) and blocks on the models; the partial callback
// runs after the lock is released, on the calling thread. Logs under "UnifiedStreaming"; clean-up
// logs "StreamingUnifiedAsrManager resources cleaned up".
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManagerBase.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedStreamingWindower.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velomir {

class StreamingUnifiedAsrManager : public UnifiedAsrManagerBase {
public:
    // Loads nothing (the base's defaults); the mel front end takes one window.
    StreamingUnifiedAsrManager(std::optional<coreml::MLModelConfiguration> mlConfiguration, UnifiedConfig config,
                               UnifiedEncoderPrecision encoderPrecision);
    ~StreamingUnifiedAsrManager() override;

    // "Parakeet Unified 0.6B (<latency>ms)".
    std::string displayName() const override;

    // Loads and installs the whole set in `from` (logs "Loading Parakeet Unified CoreML models
    // from <from>..." and "Parakeet Unified models loaded (latency <ms>ms)."); throws the first
    // failure and keeps what it had. The stream is not touched.
    void loadModels(const std::filesystem::path& from) override;
    // Stores `configuration` when given, fetches "parakeet-unified-en-0.6b" below `to` (the
    // package's models folder when absent) through the model cache with its load recovery, and
    // loads it from there.
    void downloadAndLoadModels(const std::optional<std::filesystem::path>& to = std::nullopt,
                               const std::optional<coreml::MLModelConfiguration>& configuration = std::nullopt,
                               DownloadProgressHandler progressHandler = {});
    void loadModels() override;
    using UnifiedAsrManagerBase::loadModels;

    // configureVocabularyBoosting boosts the audio appended from now on. A ready rescorer (null
    // changes nothing): the text so far counts as committed.
    void setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer) override;

    void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) override;
    // Appends already converted 16 kHz mono samples.
    void appendSamples(std::span<const float> samples);
    // ASRError::notInitialized without models. Decodes every complete window.
    void processBufferedAudio() override;
    // ASRError::notInitialized without models or tokenizer. Decodes the rest and returns the
    // transcript; after it nothing more is decoded until reset().
    std::string finish() override;
    std::string currentTranscript() const override;
    // The timings of the pieces decoded since the last call, handed over once.
    std::vector<TokenTiming> takeTokenTimings();
    std::vector<WordTiming> takeWordTimings();

    // Empties the stream (its clock starts again at 0) and renews the decoder state; the models,
    // the boosting session and the callback stay. Throws the state's allocation error.
    void reset() override;

    // The stream's position, for tests and tools.
    int processedChunks() const;
    UnifiedStreamingWindower windower() const;
    std::vector<std::int64_t> accumulatedTokenIds() const;

private:
    void requireModelsLocked() const;
    void runWindowsLocked(bool isFinal);
    void processWindowLocked(const UnifiedStreamingWindower::Window& window);
    void trimSamplesLocked();
    std::string currentTranscriptLocked() const;
    void commitVocabularySegmentLocked(bool isFinal);
    void dropVocabAudioLocked(std::int64_t count);
    void resetLocked() override;

    std::vector<float> samples_;
    std::int64_t samplesGlobalStart_ = 0;
    UnifiedStreamingWindower windower_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::string transcriptCache_;
    std::vector<TokenTiming> pendingTokenTimings_;
    int processedChunks_ = 0;
    std::string rescoredTranscript_;
    std::vector<TokenTiming> vocabTimings_;
    std::vector<float> vocabAudio_;
    std::int64_t vocabAudioGlobalStart_ = 0;
    static constexpr double kVocabSegmentSeconds = 15.0;
    static constexpr double kVocabPreRollSeconds = 1.0;
};

}  // namespace velomir
