#pragma once
// The end-of-utterance streaming recognizer: live audio in fixed chunks (StreamingChunkSize)
// through a cache-aware streaming encoder and the greedy RNN-T decoder, the growing transcript
// by callback after every chunk that produced tokens, and an utterance's end confirmed once the
// decoder's end-of-utterance token has been followed by eouDebounceMs of token-free audio.
//
// Chunk loop: while the buffer holds a window (windowSamples), the window is processed and
// shiftSamples are dropped, so windows overlap by half under 160ms. A chunk computes its log-mel
// features (centre-padded, nothing carried over), runs the encoder on the caches, decodes its
// encoderFrames frames, and appends the token ids, their pieces ("<id:N>" for one the vocabulary
// lacks) and their times ((chunk × encoderFrames + frame) × encoderFrameMs). It runs on copies of
// the caches and of the decoder state and keeps them only when it succeeded: a failed chunk
// leaves everything as before, its window still buffered, so it can be decoded again.
//
// The end of an utterance: a chunk with tokens clears a pending end; a chunk without tokens that
// carries the end token, or follows one, starts (or keeps) it at S, the samples processed after
// the chunk; once S has moved eouDebounceMs past that start the end is confirmed (once until the
// next reset): logged "EOU confirmed at chunk K (S ms)", its time kept, the end callback called.
//
// Serialized: every public call holds the object's lock for its whole length and blocks on the
// models; the callbacks run after it has released the lock, in order, on the calling thread.
// Logs under "StreamingEOU".
#include "Velomir/ASR/Streaming/SerializedStreamCalls.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingChunkSize.hpp"
#include "Velomir/ASR/Streaming/StreamingEouEncoder.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace coreml {
class MLModel;
}

namespace velomir {

class RnntDecoder;
class Tokenizer;
struct StreamingEouModels;

class StreamingEouAsrManager : public StreamingAsrManager,
                               public StreamingAsrTokenTimestampProvider,
                               public StreamingAsrRawTokenProvider,
                               public StreamingAsrEouProvider {
public:
    // Loads nothing; logs "Initialized with chunk size: <chunkMs>ms, EOU debounce: <ms>ms".
    StreamingEouAsrManager(coreml::MLModelConfiguration configuration, StreamingChunkSize chunkSize,
                           int eouDebounceMs = 1280, bool debugFeatures = false);
    ~StreamingEouAsrManager() override;

    // "Parakeet EOU 120M (<chunkMs>ms)".
    std::string displayName() const override;

    // Loads the set in `from` (logs "Loading CoreML models from <from>..." and, when all of it
    // loaded, "Models loaded successfully."), then installs it.
    void loadModels(const std::filesystem::path& from) override;
    // Stores `configuration` when given, then fetches the chunk size's set below `to` (the
    // default base folder when absent) through the model cache with its load recovery, and
    // loads it from there.
    void loadModels(const std::optional<std::filesystem::path>& to,
                    const std::optional<coreml::MLModelConfiguration>& configuration,
                    DownloadProgressHandler progressHandler);
    // The default folder, configuration unchanged, no progress.
    void loadModels() override;
    // Installs a loaded set at once (models, tokenizer, a new decoder, zero caches) and empties
    // the audio buffer; the stream's tokens and counters stay.
    void install(const StreamingEouModels& models);

    void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) override;
    // Appends, runs the chunk loop; always returns "" (the text arrives by the callbacks and
    // currentTranscript).
    std::string process(const avfoundation::AVAudioPCMBuffer& buffer);
    void processBufferedAudio() override;
    // Appends seconds × 16000 zero samples (fraction dropped); std::invalid_argument for a
    // duration that is negative, not finite or over an hour.
    void appendSilence(double seconds);
    // One window (callers pass windowSamples samples). ASRError::notInitialized without models.
    void processChunk(std::span<const float> samples);
    // Runs every whole chunk, then a copy of the rest padded with zeros; returns the transcript
    // and empties the token, time, piece and end lists. Without a tokenizer: "" and the lists
    // kept. Counters, end-of-utterance fields, caches and decoder state stay.
    std::string finish() override;
    void reset() override;
    // Resets and releases the models, tokenizer, decoder and caches; logs
    // "StreamingEouAsrManager resources cleaned up".
    void cleanup() override;
    // Writes {"count": N, "mel_features": [...]} (pretty-printed) of the chunks since the last
    // reset; logs "Dumped N features to <file>". Empty unless debugFeatures is on.
    void dumpFeatures(const std::filesystem::path& to) const;

    void setEouCallback(StreamingTranscriptCallback callback);
    void setPartialCallback(StreamingTranscriptCallback callback) override;
    std::string currentTranscript() const override;
    std::vector<std::int64_t> tokenTimestampsMs() const override;
    std::vector<std::string> rawTokenStrings() const override;
    std::vector<std::int64_t> eouTimestampsMs() const override;

    bool eouDetected() const;
    void setEouDetected(bool detected);
    int eouDebounceMs() const;
    void setEouDebounceMs(int milliseconds);  // applies from the next chunk
    coreml::MLModelConfiguration configuration() const;
    void setConfiguration(coreml::MLModelConfiguration configuration);
    StreamingChunkSize chunkSize() const noexcept { return chunkSize_; }
    bool debugFeatures() const noexcept { return debugFeatures_; }

    // (frameOffset + frame) × msPerFrame for every frame, in order.
    static std::vector<std::int64_t> frameTimestampsMs(std::int64_t frameOffset, const std::vector<std::int64_t>& frames,
                                                       std::int64_t msPerFrame);

private:
    void runChunkLoopLocked();
    void processChunkLocked(std::span<const float> samples);
    void updateEndOfUtteranceLocked(bool producedTokens, bool eouToken);
    std::string transcriptLocked() const;
    void resetLocked();

    const AppLogger logger_{"StreamingEOU"};
    const AudioConverter audioConverter_;
    AudioMelSpectrogram melProcessor_;
    const StreamingChunkSize chunkSize_;
    const StreamingChunkGeometry geometry_;
    const bool debugFeatures_;

    SerializedStreamCalls calls_;
    int processedChunks_ = 0;
    std::shared_ptr<coreml::MLModel> streamingEncoder_, decoder_, joint_;
    std::unique_ptr<RnntDecoder> rnntDecoder_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::optional<StreamingEncoderCaches> caches_;
    std::vector<float> audioBuffer_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<std::int64_t> accumulatedTokenTimestampsMs_;
    std::vector<std::string> accumulatedRawTokenStrings_;
    std::vector<std::int64_t> accumulatedEouTimestampsMs_;
    bool eouDetected_ = false;
    StreamingTranscriptCallback eouCallback_, partialCallback_;
    int eouDebounceMs_ = 1280;
    std::optional<std::int64_t> eouFirstDetectedAt_;
    std::int64_t totalSamplesProcessed_ = 0;
    coreml::MLModelConfiguration configuration_;
    std::vector<float> debugFeatureBuffer_;
};

}  // namespace velomir
