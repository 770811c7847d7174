#pragma once
// Live recognition of one audio source (a microphone or the system output) with the transducer
// recognizer, which decodes at most 15 s at a time. The stream is cut into windows: a chunk of
// new audio (C samples) with L samples already seen before it and R samples after it. While
// audio arrives, a window [max(0, centre − L), centre + C + R) is decoded as soon as it is
// complete; at the end of input the rest is decoded in pieces of at most C without right
// context, the last one reaching back to span up to C + L samples. With the defaults the first
// window is [0, 208000) and every later one 240000 samples, overlapping by 4 s.
//
// The decoder state is carried from window to window; the recognizer's seam merge reports the
// trailing tokens a window repeats, which are taken from the kept tokens and (as rendered text)
// from the end of the transcripts. A window's text joins the volatile transcript; once
// minContextForConfirmation seconds have been received and a window is confident enough, the
// volatile text moves to the confirmed one and the window's text becomes the new volatile text.
// Every window sends one update to the current update consumer. A failed window is counted,
// logged, resets the decoder state and is skipped; finish() fails only when every window failed.
//
// Threads: every call takes the manager's lock. start() runs the recognition loop on its own
// thread over the input channel; the loop lets go of the lock whenever it waits (for a buffer,
// a decode, a rescoring), so reset() or new boosting takes effect at the next window; a window
// being decoded when reset() comes is dropped, and the next utterance starts at sample 0. finish()
// ends input and joins the loop; cancel() ends input and cancels the loop's token, so decodes
// in flight stop with a cancellation that is dropped without trace. Logs under
// "SlidingWindowASR".
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowRecognizer.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowTranscriptionUpdate.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorerConfig.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Audio/AudioSource.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Channel.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace velomir {

class SlidingWindowAsrManager {
public:
    using UpdateStream = foundation::Channel<SlidingWindowTranscriptionUpdate>;

    // Logs "Initialized SlidingWindowAsrManager with config: chunk=11.0s left=2.0s right=2.0s".
    explicit SlidingWindowAsrManager(SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaultConfig());
    ~SlidingWindowAsrManager();  // cancels and joins a running loop
    SlidingWindowAsrManager(const SlidingWindowAsrManager&) = delete;
    SlidingWindowAsrManager& operator=(const SlidingWindowAsrManager&) = delete;

    const SlidingWindowAsrConfig& config() const noexcept { return config_; }
    std::string volatileTranscript() const;
    std::string confirmedTranscript() const;
    AudioSource audioSource() const;

    // The session each later window's text is rescored with (none: no rescoring).
    void setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer);
    // A vocabulary boosting session over `vocabulary` and the CTC models, set for the later
    // windows; logs "Vocabulary boosting configured with <n> terms (isLargeVocab: <n > 10>)".
    // Throws the session's error and keeps the earlier session then.
    void configureVocabularyBoosting(CustomVocabularyContext vocabulary, CtcModels ctcModels,
                                     std::optional<VocabularyRescorerConfig> config = std::nullopt);

    // Downloads the v3 set when missing (below `to`, else the default models folder), loads it
    // and installs it as loadModels(models) does. Throws the download or load error.
    void loadModels(const std::optional<std::filesystem::path>& to, DownloadProgressHandler progressHandler = {});
    // A new recognizer from config().asrConfig() with `models`, replacing an earlier one.
    void loadModels(AsrModels models);
    // Installs a ready window decoder in place of the recognizer.
    void loadRecognizer(std::shared_ptr<SlidingWindowRecognizer> recognizer);

    // Validates the window size (SlidingWindowAsrError::invalidConfiguration beyond 240000
    // samples), needs a recognizer (ASRError::notInitialized), starts the loop on a fresh
    // decoder state. A loop still running is cancelled and waited for first.
    void start(AudioSource source = AudioSource::microphone);
    // Queues a copy of the buffer (any format) for the loop; after finish() or cancel() the
    // buffer is dropped, with one warning.
    void streamAudio(const avfoundation::AVAudioPCMBuffer& buffer);
    // A new update stream that receives every later update, replacing the earlier consumer
    // (which is not ended). Updates stop when the caller lets go of the stream.
    std::shared_ptr<UpdateStream> transcriptionUpdates();
    // Ends input, waits for the loop to decode what is left, returns the transcript. Throws the
    // last window error when every window failed.
    std::string finish();
    // Clears transcripts, buffers, tokens and counters for a new utterance; input stays as it is.
    void reset();
    // Cancels and releases the recognizer.
    void cleanup();
    // Ends input, cancels the loop (not waiting for it) and ends the current update stream.
    void cancel();

private:
    using Lock = std::unique_lock<std::mutex>;

    void recognitionLoop(foundation::CancellationToken token);
    void runRecognitionLoop(const foundation::CancellationToken& token);
    void appendSamplesAndProcess(Lock& lock, std::vector<float> samples, const foundation::CancellationToken& token);
    void processRemainingSamples(Lock& lock, const foundation::CancellationToken& token);
    void processWindow(Lock& lock, std::vector<float> samples, int windowStartSample, bool isLastChunk,
                       const foundation::CancellationToken& token);
    void removeDiscardedTokens(int discarded);
    void updateTranscriptState(const std::string& text, float confidence, bool shouldConfirm, double receivedSeconds);
    void attemptErrorRecovery(const std::exception_ptr& error);
    void resetDecoderState();
    void trimBuffer();
    void stopLoop();  // cancels and joins a running loop; called with the lock released
    double receivedSeconds() const;
    std::vector<float> bufferedSamples(long long start, long long end) const;
    std::vector<float> convert(const avfoundation::AVAudioPCMBuffer& buffer) const;

    AppLogger logger_{"SlidingWindowASR"};
    AudioConverter audioConverter_;
    const SlidingWindowAsrConfig config_;
    const int chunkSamples_, leftSamples_, rightSamples_;

    mutable std::mutex mutex_;
    std::shared_ptr<foundation::Channel<std::shared_ptr<avfoundation::AVAudioPCMBuffer>>> input_;
    bool inputEnded_ = false;
    bool droppedAfterEnd_ = false;
    std::weak_ptr<UpdateStream> updates_;
    std::shared_ptr<SlidingWindowRecognizer> recognizer_;
    std::thread loop_;
    foundation::CancellationToken loopToken_;
    AudioSource audioSource_ = AudioSource::microphone;
    std::optional<TdtDecoderState> decoderState_;
    int segmentIndex_ = 0;
    int lastProcessedFrame_ = 0;
    std::vector<int> accumulatedTokens_;
    std::vector<int> accumulatedTokenTimestamps_;
    std::optional<std::string> lastWindowRenderedLastWord_;
    std::vector<float> sampleBuffer_;
    long long bufferStartIndex_ = 0;
    long long nextWindowCenterStart_ = 0;
    std::string volatileTranscript_;
    std::string confirmedTranscript_;
    std::optional<std::chrono::system_clock::time_point> startTime_;
    int processedChunks_ = 0;
    int failedWindowCount_ = 0;
    std::optional<SlidingWindowAsrError> lastWindowError_;
    std::optional<SlidingWindowAsrError> loopFailure_;  // what ended the loop's thread, for finish()
    std::shared_ptr<const WindowRescorer> vocabularyBoosting_;
    // Counts reset() calls: a window whose decode a reset overtook belongs to the old utterance.
    std::uint64_t resets_ = 0;
};

}  // namespace velomir
