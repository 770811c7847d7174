#pragma once
// The front door of the transducer recognizer: owns one installed model set with its
// vocabulary, the configuration, an audio converter and a progress emitter, and turns 16 kHz
// samples, buffers and files into an ASRResult. One window (15 s) is decoded here; longer audio
// goes to the chunk processor, which drives this manager (and peers sharing its models) through
// the ChunkRecognizer calls.
//
// Every operation is blocking and serialized by the manager's own lock. The lock is not held
// while the chunk processor runs, so its workers can enter the manager as the decoder of their
// chunks. Callers keep one decoder state per sequence of calls.
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"
#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/DecodeLengthPolicy.hpp"
#include "Velomir/ASR/Language.hpp"
#include "Velomir/ASR/Parakeet/ModelWindowLength.hpp"
#include "Velomir/ASR/TdtHypothesis.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/ProgressEmitter.hpp"

#include "Platform/CoreML/MLPredictionOptions.hpp"

#include <chrono>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace avfoundation { class AVAudioPCMBuffer; }
namespace coreml {
class MLFeatureProvider;
class MLModel;
}  // namespace coreml

namespace velomir {

class AudioSampleSource;

// The decoder's window arguments of an inference pass, handed through to the decode unchanged.
struct InferenceWindow {
    int frameShift = 0;
    bool finalWindow = false;
    int frameOffset = 0;
    std::optional<Language> language = std::nullopt;
    std::optional<int> suppressBeforeFrame = std::nullopt;
    std::optional<int> startFrame = std::nullopt;
    // An empty decode of audible audio is tried again under the other length policies.
    bool retriesEmptyDecode = true;
};

// One live-stream window's tokens after the seam with what the stream holds so far.
struct StreamingChunkResult {
    std::vector<int> tokens;       // kept from this window
    std::vector<int> timestamps;   // their window frames
    std::vector<float> confidences;
    int encoderLength = 0;
    int droppedPreviousCount = 0;  // trailing accumulated tokens the caller removes first
    bool operator==(const StreamingChunkResult&) const = default;
};

class AsrManager final : public ChunkRecognizer {
public:
    using DecodeWindow = InferenceWindow;
    // A decode's hypothesis and the encoder length the model reported.
    using InferenceResult = std::pair<TdtHypothesis, int>;

    // Installs `models` when given (without the log lines of initialize). Prewarms the shared
    // array cache in the background and opens the progress stream, which yields 0.0.
    explicit AsrManager(ASRConfig config = ASRConfig::defaultConfig(),
                        std::optional<AsrModels> models = std::nullopt);
    ~AsrManager() override;
    AsrManager(const AsrManager&) = delete;
    AsrManager& operator=(const AsrManager&) = delete;

    // --- properties
    const ASRConfig& config() const override { return config_; }
    std::optional<AsrModelVersion> loadedVersion() const override;
    int decoderLayerCount() const override;  // 1 for tdtCtc110m, else 2 (also with no set)
    bool usesMelChunkContext() const override;
    std::int64_t leadingSilenceSamples() const override { return leadingSilence_.load(); }
    // Decoder and joint present and the front end complete (the preprocessor alone for
    // tdtCtc110m or no set; preprocessor and encoder otherwise).
    bool isAvailable() const;
    // Made on first use with no output backings; later reads give the same object.
    const coreml::MLPredictionOptions& predictionOptions();
    // The emitter's running stream, or a new one that has yielded 0.0.
    std::shared_ptr<ProgressEmitter::Stream> progressStream();

    const AppLogger& logger() const noexcept { return logger_; }
    const AudioConverter& audioConverter() const noexcept { return audioConverter_; }
    std::optional<AsrModels> asrModels() const;
    // Valid until the next initialize (the chunked run reads it while no set can be installed).
    const TokenVocabulary& vocabulary() const override;
    std::set<std::int64_t> punctuationTokenIds() const;

    // --- model set
    void initialize(AsrModels models);  // replaces any installed set; never fails
    void cleanup();                     // drops the set; vocabulary and configuration stay
    void clearArrayCache();             // empties the shared array cache in the background

    // "audio_signal" [1, N] Float32 from the shared array cache holding the samples, and
    // "audio_length" [1] Int32 holding `validLength` (N when absent). Throws the cache's error.
    std::shared_ptr<coreml::MLFeatureProvider> preparePreprocessorInput(
        std::span<const float> samples, std::optional<int> validLength);

    // --- recognition entry points
    // 16 kHz samples. Up to one window is decoded with the caller's state; longer audio goes to
    // the chunk processor, reporting progress on the progress stream. With `decodedAhead` the
    // samples are a recording's (RecordingChunks.hpp): the processor takes the chunks it holds
    // where they are its own and reads the chunk at the end of the sound at its own length, and a
    // recording longer than a piece (ChunkProcessor::recordingTailPieceSamples) goes to it too.
    // Whether transcribeSamples takes `sampleCount` samples to the chunk processor: more than one
    // window with the silence the set asks for before them (so a recording just under a window
    // may be chunked).
    bool decodesInChunks(std::size_t sampleCount) const;
    // The same for a recording's samples (with `decodedAhead`): also more than one piece, where
    // the processor plans its chunks.
    bool decodesRecordingInChunks(std::size_t sampleCount) const;
    ASRResult transcribeSamples(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                std::optional<Language> language = std::nullopt,
                                const ChunkProcessor::DecodedChunks* decodedAhead = nullptr);
    ASRResult transcribeBuffer(const avfoundation::AVAudioPCMBuffer& buffer,
                               TdtDecoderState& decoderState,
                               std::optional<Language> language = std::nullopt);
    // Files longer than config.streamingThreshold (with streaming enabled) take the
    // disk-backed road; the others are converted in memory.
    ASRResult transcribeURL(const std::filesystem::path& url, TdtDecoderState& decoderState,
                            std::optional<Language> language = std::nullopt);
    // A long file through a private temporary sample file, removed on every way out.
    ASRResult transcribeDiskBacked(const std::filesystem::path& url,
                                   std::optional<Language> language = std::nullopt);
    // The body of transcribeSamples: preconditions, then one window or, with `chunked`, the chunk
    // processor.
    ASRResult transcribeCore(const std::vector<float>& samples, TdtDecoderState& decoderState,
                             std::optional<Language> language, const ChunkProcessor::DecodedChunks* decodedAhead,
                             bool chunked);

    // One window of a live stream. With earlier tokens and their global frames the decoder is
    // restarted and re-reads the window from just before the last word already written; the
    // word and token seams then say which trailing earlier tokens to drop and which of the
    // window's tokens are new. Returns raw tokens; the caller builds text and timings.
    StreamingChunkResult transcribeStreamingChunk(const std::vector<float>& samples,
                                                  TdtDecoderState& decoderState,
                                                  const std::vector<int>& previousTokens,
                                                  const std::optional<std::vector<int>>& previousTimestamps,
                                                  int windowStartFrame, bool finalWindow,
                                                  std::optional<Language> language = std::nullopt);

    // --- window operations shared with the chunked and streaming roads
    // A pass runs the models over the first samples of the window that hold its valid audio, as
    // few as the installed models take (ModelWindowLength); under a policy that presents the full
    // length, and where the encoder refuses the features of the shorter run, over the whole
    // window.
    InferenceResult runInferencePass(const std::vector<float>& samples,
                                     std::optional<int> validSampleCount,
                                     std::optional<int> validFrameCount, DecodeLengthPolicy policy,
                                     TdtDecoderState& decoderState, const DecodeWindow& window = {});
    // The actual-length pass; an empty decode of audible audio on a v3-family set is retried
    // under the other length policies from a snapshot of the state, and a confident retry kept.
    InferenceResult runInferencePassWithRecovery(const std::vector<float>& samples,
                                                 std::optional<int> validSampleCount,
                                                 std::optional<int> validFrameCount,
                                                 TdtDecoderState& decoderState,
                                                 const DecodeWindow& window = {});

    // The preprocessor output itself when it carries every encoder input; else the inputs
    // gathered from it and then from `fallback`. Throws ASRError.processingFailed naming a
    // missing input.
    static std::shared_ptr<coreml::MLFeatureProvider> buildEncoderInput(
        const coreml::MLModel& encoderModel,
        const std::shared_ptr<coreml::MLFeatureProvider>& primary,
        const coreml::MLFeatureProvider& fallback);
    // "mel_length" replaced by the mel's frame count (its third dimension); the input itself
    // when either feature is missing or the mel is not of rank 3.
    static std::shared_ptr<coreml::MLFeatureProvider> markFullMelLength(
        const std::shared_ptr<coreml::MLFeatureProvider>& input);
    // Zeros up to a whole number of 1280-sample frames when enabled and that stays within one
    // window; returns the samples and their new length.
    static std::pair<std::vector<float>, int> padToWholeFrames(std::vector<float> samples,
                                                               bool enabled);

    // --- text, timings and confidence
    std::string tokensToText(const std::vector<int>& tokenIds) const override;
    // Timings on the 0.08 s frame grid, less the emission delay TDT_EMISSION_DELAY_FRAMES
    // (default 1, read on every call).
    std::vector<TokenTiming> createTokenTimings(const std::vector<int>& tokenIds,
                                                const std::vector<int>& frames,
                                                const std::vector<float>& confidences,
                                                const std::vector<int>& durations) const override;
    float calculateConfidence(int tokenCount, bool isEmpty,
                              const std::vector<float>& tokenConfidences) const override;

    // --- the chunk processor's recognizer
    std::unique_ptr<ChunkRecognizer> makePeer() const override;
    ChunkDecodeResult decodeChunk(const ChunkDecodeRequest& request,
                                  TdtDecoderState& state) override;

private:
    void install(AsrModels models);
    bool isAvailableLocked() const;
    InferenceResult runPass(const std::vector<float>& samples, std::optional<int> validSampleCount,
                            std::optional<int> validFrameCount, DecodeLengthPolicy policy,
                            TdtDecoderState& decoderState, const DecodeWindow& window);
    ASRResult transcribeWindow(std::vector<float> samples, TdtDecoderState& decoderState,
                               std::optional<Language> language,
                               std::chrono::system_clock::time_point startTime);
    // Runs the chunk processor over `source` without holding the lock.
    ASRResult processChunks(std::shared_ptr<const AudioSampleSource> source, int64_t totalSamples,
                            std::chrono::system_clock::time_point startTime,
                            std::optional<Language> language,
                            const ChunkProcessor::DecodedChunks* decodedAhead = nullptr);
    // Opens the progress stream around a long recognition: finished on success, failed with
    // the error otherwise.
    template <typename Work>
    ASRResult withProgress(bool isLong, Work&& work);

    // Serializes the manager's operations; recursive so that one operation may use another.
    mutable std::recursive_mutex mutex_;
    AppLogger logger_;
    const ASRConfig config_;
    AudioConverter audioConverter_;
    std::shared_ptr<coreml::MLModel> preprocessorModel_;
    std::shared_ptr<coreml::MLModel> encoderModel_;
    std::shared_ptr<coreml::MLModel> decoderModel_;
    std::shared_ptr<coreml::MLModel> jointModel_;
    // The lengths the installed preprocessor and encoder take.
    ModelWindowLength windowLength_;
    std::optional<AsrModels> asrModels_;
    // Shared so that a progress handler outliving the manager only sees it gone.
    std::shared_ptr<ProgressEmitter> progressEmitter_;
    TokenVocabulary vocabulary_;
    std::set<std::int64_t> punctuationTokenIds_;
    std::atomic<std::int64_t> leadingSilence_ = 0;  // the set's silence before every recording (LeadingSilence.hpp)
    std::optional<coreml::MLPredictionOptions> predictionOptions_;
};

}  // namespace velomir
