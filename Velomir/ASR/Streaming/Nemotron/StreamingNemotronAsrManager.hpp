#pragma once
// The English Nemotron streaming recognizer: one live stream through a cache-aware Nemotron
// transducer in chunks of 2240, 1120 or 560 ms (the model folder's metadata.json sets the
// geometry; a folder without one keeps the built-in 2240 ms geometry, whatever size was asked).
//
// Appended audio is converted to 16 kHz mono float and buffered; every complete chunk
// (chunkMelFrames × 160 samples) is decoded at once: its mel frames go to the encoder behind the
// preEncodeCache frames carried from the chunk before (zeros after a reset), with the encoder
// caches; a greedy RNN-T search over the encoder frames (through decoder_joint when the folder has
// one, else the decoder and the joint; the arg-max of all the logits, first index of the maximum;
// at most 10 tokens per frame) emits tokens, each timed on the 80 ms grid from the start of the
// stream ((frames of earlier chunks + frame) × 0.08 s, lasting one frame, confidence 1). A chunk
// works on copies: the caches, the mel carry, the decoder state and the tokens are kept only when
// the whole chunk succeeded, so a failed chunk stays buffered and can be decoded again from the
// same place. finish() decodes every whole chunk left, then the rest padded with zeros to one
// chunk, and returns the utterance's text; the stream (caches, decoder state, frame count) goes
// on until reset().
//
// Loading reads and checks the geometry, loads the four models and the tokenizer, and probes the
// encoder once on fresh caches; a set is installed, all at once, only when the probe heard
// something: an encoder answering only zeros is refused (ASRError::encoderInstantiationFailed)
// and the recognizer keeps what it had.
//
// Serialized: every public call holds the object's lock for its whole length and blocks on the
// models; the partial callback runs after the lock is released, on the calling thread. Logs
// under "NemotronStreaming".
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronChunkSize.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderStep.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/SerializedStreamCalls.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class Tokenizer;
struct StreamingNemotronModels;

class StreamingNemotronAsrManager : public StreamingAsrManager {
public:
    // Loads nothing. Without a configuration: CPU and Neural Engine, low-precision accumulation
    // on the GPU allowed. `chunkSize` picks the repository a download fetches (2240 ms when none).
    explicit StreamingNemotronAsrManager(std::optional<coreml::MLModelConfiguration> mlConfiguration = std::nullopt,
                                         std::optional<NemotronChunkSize> chunkSize = std::nullopt);
    ~StreamingNemotronAsrManager() override;

    NemotronStreamingConfig config() const;
    coreml::MLModelConfiguration mlConfiguration() const;
    // "Nemotron 0.6B (<chunkMs>ms)" of the current geometry.
    std::string displayName() const override;

    // Loads the set in `from` (logs "Loading Nemotron CoreML models from <from>..." and, once
    // installed, "Nemotron models loaded successfully (<ms>ms chunks)."). Throws the metadata's,
    // the models' and the tokenizer's errors, ASRError::processingFailed for a geometry out of
    // bounds and ASRError::encoderInstantiationFailed when the encoder answers only zeros;
    // nothing changes then. The stream's audio, tokens and counters are not touched.
    void loadModels(const std::filesystem::path& from) override;
    // Stores `configuration` when given, then fetches the chunk size's repository below `to` (the
    // package's models folder when absent) through the model cache with its load recovery, and
    // loads it from there.
    void downloadAndLoadModels(const std::optional<std::filesystem::path>& to = std::nullopt,
                               const std::optional<coreml::MLModelConfiguration>& configuration = std::nullopt,
                               DownloadProgressHandler progressHandler = {});
    void loadModels() override;

    // Empties the stream (audio, tokens, timings, counters) and renews the caches and decoder
    // state; a failed renewal is logged, never thrown.
    void reset() override;
    // Resets, then releases the models, tokenizer, caches and state; logs
    // "StreamingNemotronAsrManager resources cleaned up". Configuration and callback stay.
    void cleanup() override;
    // Fresh encoder caches (length 1), no mel carry, zero decoder state, the blank as the last
    // token; throws the allocation error.
    void resetStates();

    void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) override;
    // ASRError::notInitialized without models (nothing stored); appends, decodes every complete
    // chunk; always returns "" (the text arrives by the callback and currentTranscript).
    std::string processBuffer(const avfoundation::AVAudioPCMBuffer& buffer);
    void processBufferedAudio() override;
    // ASRError::notInitialized without models or tokenizer. Decodes what is buffered (every whole
    // chunk, then the rest padded with zeros), returns the text of the tokens since the last
    // finish or reset and hands their timings to lastFinishTokenTimings.
    std::string finish() override;
    std::pair<std::string, std::vector<TokenTiming>> finishWithTokenTimings();

    void setPartialCallback(StreamingTranscriptCallback callback) override;
    std::string currentTranscript() const override;
    std::vector<TokenTiming> tokenTimings() const;

    // The stream's position: chunks decoded and encoder frames consumed since creation or reset,
    // samples buffered and not yet decoded.
    int processedChunks() const;
    std::int64_t absoluteFrameBase() const;
    std::size_t bufferedSamples() const;

private:
    struct DecoderState {
        std::shared_ptr<coreml::MLMultiArray> h, c;
        std::int32_t lastToken = 1024;
    };
    struct ChunkResult;

    void install(StreamingNemotronModels models);
    bool probeEncoder(const coreml::MLModel& encoder, const NemotronStreamingConfig& config) const;
    void resetLocked();
    void resetStatesLocked();
    void requireModelsLocked() const;
    void runChunkLoopLocked();
    void processChunkLocked(std::span<const float> samples);
    ChunkResult decodeFrames(const coreml::MLMultiArray& encoded, DecoderState state) const;
    std::string transcriptLocked() const;

    const AppLogger logger_{"NemotronStreaming"};
    const AudioConverter audioConverter_;
    const std::optional<NemotronChunkSize> requestedChunkSize_;

    SerializedStreamCalls calls_;
    std::optional<NemotronMelExtractor> melExtractor_;
    std::shared_ptr<coreml::MLModel> encoder_, decoder_, joint_, decoderJoint_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    NemotronStreamingConfig config_;
    std::vector<float> audioBuffer_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    std::int64_t absoluteFrameBase_ = 0;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    std::optional<NemotronEncoderCaches> caches_;
    std::shared_ptr<coreml::MLMultiArray> melCache_;
    std::optional<DecoderState> decoderState_;
    StreamingTranscriptCallback partialCallback_;
    int processedChunks_ = 0;
    coreml::MLModelConfiguration mlConfiguration_;
};

}  // namespace velomir
