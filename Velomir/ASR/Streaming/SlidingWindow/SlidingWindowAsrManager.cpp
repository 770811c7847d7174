// The stream's lifecycle: models, start, input, the recognition loop, the final transcript and
// error recovery. The windows themselves are in SlidingWindowAsrWindows.cpp.
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"

#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <cstring>

namespace velomir {
namespace {

// The loop reads a queued buffer after streamAudio() has returned, when the caller may have
// refilled or freed its own, so the queue gets its own samples.
std::shared_ptr<avfoundation::AVAudioPCMBuffer> copyOf(const avfoundation::AVAudioPCMBuffer& buffer) {
    // An empty buffer is allocated with room for one frame and still ends with length 0, which
    // setFrameLength() sets below.
    auto copy = avfoundation::AVAudioPCMBuffer::make(buffer.format(), std::max<std::uint32_t>(buffer.frameLength(), 1));
    // This reaches the caller of streamAudio(); the recognition loop does not see it.
    if (!copy) throw SlidingWindowAsrError::bufferOverflow();
    // The size is that of one underlying buffer and is applied to each in turn, so audio with a
    // buffer per channel is copied channel by channel.
    const size_t bytes = size_t(buffer.frameLength()) * buffer.format().bytesPerFrameInBuffer();
    for (std::uint32_t index = 0; index < buffer.bufferCount(); ++index)
        if (bytes > 0) std::memcpy(copy->bufferData(index), buffer.bufferData(index), bytes);
    copy->setFrameLength(buffer.frameLength());
    return copy;
}

}  // namespace

// The sample counts must be read from config_, since the parameter has been moved from by then.
// That works because config_ is declared before them in the class.
SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config)
    : config_(std::move(config)),
      chunkSamples_(config_.chunkSamples()),
      leftSamples_(config_.leftContextSamples()),
      rightSamples_(config_.rightContextSamples()),
      input_(std::make_shared<foundation::Channel<std::shared_ptr<avfoundation::AVAudioPCMBuffer>>>()) {
    logger_.info("Initialized SlidingWindowAsrManager with config: " + config_.describe());
}

// The loop's thread uses this object, so it must be joined before the members are destroyed. The
// lock is let go before stopLoop(), which takes the same non-recursive mutex.
SlidingWindowAsrManager::~SlidingWindowAsrManager() {
    {
        std::lock_guard lock(mutex_);
        input_->finish();
        inputEnded_ = true;
    }
    stopLoop();
}

// Returned by value: the copy is made under the lock, while a reference could change under the
// reader when the next window is done.
std::string SlidingWindowAsrManager::volatileTranscript() const {
    std::lock_guard lock(mutex_);
    return volatileTranscript_;
}

std::string SlidingWindowAsrManager::confirmedTranscript() const {
    std::lock_guard lock(mutex_);
    return confirmedTranscript_;
}

AudioSource SlidingWindowAsrManager::audioSource() const {
    std::lock_guard lock(mutex_);
    return audioSource_;
}

// The rescorer also decides how finish() builds its text: with one set, the transcripts are joined
// instead of rendering the tokens again.
void SlidingWindowAsrManager::setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer) {
    std::lock_guard lock(mutex_);
    vocabularyBoosting_ = std::move(rescorer);
}

// The lock is not held here during the download, so other calls are not blocked by it.
void SlidingWindowAsrManager::loadModels(const std::optional<std::filesystem::path>& to,
                                         DownloadProgressHandler progressHandler) {
    logger_.info("Loading ASR models...");
    loadModels(AsrModels::downloadAndLoad(to, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                                          std::nullopt, progressHandler));
}

void SlidingWindowAsrManager::loadModels(AsrModels models) {
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    // Installed before it is stored: a stream never sees a recognizer without models.
    auto manager = std::make_shared<AsrManager>(config_.asrConfig());
    // If this throws, the recognizer installed earlier stays in place, because the swap comes
    // last.
    manager->initialize(std::move(models));
    loadRecognizer(makeSlidingWindowRecognizer(std::move(manager)));
    logger_.info("SlidingWindowAsrManager loaded successfully");
}

void SlidingWindowAsrManager::loadRecognizer(std::shared_ptr<SlidingWindowRecognizer> recognizer) {
    std::lock_guard lock(mutex_);
    recognizer_ = std::move(recognizer);
}

// The configuration and the recognizer are checked before the earlier loop is stopped, so a
// start() that fails these checks leaves a running stream alone.
void SlidingWindowAsrManager::start(AudioSource source) {
    config_.validate();
    {
        std::lock_guard lock(mutex_);
        if (!recognizer_) throw ASRError::notInitialized();
    }
    // Two loops must never read the one input: an earlier one is stopped first.
    stopLoop();
    // The lock was free during stopLoop(), because the old loop needs it to end. cleanup() may
    // have taken the recognizer away meanwhile, hence the second check.
    std::lock_guard lock(mutex_);
    if (!recognizer_) throw ASRError::notInitialized();
    logger_.info("Starting sliding-window ASR engine for source: " + std::string(caseName(source)) + "...");
    audioSource_ = source;
    decoderState_ = TdtDecoderState::make(recognizer_->decoderLayerCount());
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    loopFailure_.reset();
    startTime_ = std::chrono::system_clock::now();
    // stopLoop() or cancel() may have cancelled the earlier token, and with that one the new loop
    // would stop before reading its input.
    loopToken_ = foundation::CancellationToken();
    // The loop gets its own copy of the token, so it does not read loopToken_, which a later
    // start() replaces. Its first lock waits until start() has let go of the mutex.
    loop_ = std::thread([this, token = loopToken_] { recognitionLoop(token); });
    logger_.info("Sliding-window ASR engine started successfully");
}

void SlidingWindowAsrManager::streamAudio(const avfoundation::AVAudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    // The flag is set under this same lock, so no buffer can slip in behind the end of input.
    if (inputEnded_) {
        if (!droppedAfterEnd_)
            logger_.warning("Audio after the end of input is dropped");
        droppedAfterEnd_ = true;
        return;
    }
    input_->send(copyOf(buffer));
}

std::shared_ptr<SlidingWindowAsrManager::UpdateStream> SlidingWindowAsrManager::transcriptionUpdates() {
    auto stream = std::make_shared<UpdateStream>();
    std::lock_guard lock(mutex_);
    // updates_ is a weak pointer: the caller's pointer keeps the stream alive, and the manager
    // holds it just while it uses it.
    updates_ = stream;
    return stream;
}

std::vector<float> SlidingWindowAsrManager::convert(const avfoundation::AVAudioPCMBuffer& buffer) const {
    const auto& format = buffer.format();
    const auto& target = audioConverter_.targetFormat();
    // Audio that already has the target format skips the converter. Taking channel 0 alone relies
    // on that format being mono float.
    if (format.sampleRate() == target.sampleRate() && format.channelCount() == target.channelCount() &&
        format.commonFormat() == target.commonFormat() && format.isInterleaved() == target.isInterleaved()) {
        const auto* channels = buffer.floatChannelData();
        // No float data or no frames gives an empty vector, not an error.
        if (!channels || buffer.frameLength() == 0) return {};
        // Two pointers in the braces select the vector's range constructor, as a pointer does not
        // convert to float.
        return {channels[0], channels[0] + buffer.frameLength()};
    }
    return audioConverter_.convertBuffer(buffer, target);
}

void SlidingWindowAsrManager::recognitionLoop(foundation::CancellationToken token) {
    // Nothing may leave the loop's thread: a failure anywhere in it (rescoring, an update, the
    // last samples) ends the loop and fails finish() instead of the process.
    try {
        runRecognitionLoop(token);
    } catch (...) {
        const auto failure = std::current_exception();
        // A cancelled loop is no failure: loopFailure_ stays empty, so finish() does not throw for
        // it.
        if (token.isCancelled() || RetryPolicy::isCancellation(failure)) return;
        // The inner function's lock was released while the exception unwound it, so the mutex can
        // be taken again here.
        std::lock_guard lock(mutex_);
        loopFailure_ = SlidingWindowAsrError::modelProcessingFailed(failure);
        logger_.error("Recognition task failed: " + std::string(loopFailure_->what()));
    }
}

void SlidingWindowAsrManager::runRecognitionLoop(const foundation::CancellationToken& token) {
    foundation::CancellationScope scope(token);
    logger_.info("Recognition task started, waiting for audio...");
    // The lock is held by default and passed by reference to the window steps, so that they can
    // release it around their own waits.
    Lock lock(mutex_);
    auto input = input_;
    for (;;) {
        lock.unlock();
        // next() waits for audio, which streamAudio() can send only under the mutex, so waiting
        // with the lock held would block both. An empty optional means that input has ended or the
        // token is cancelled; a null pointer inside it is the wake-up from stopLoop().
        auto buffer = token.isCancelled() ? std::nullopt : input->next();
        lock.lock();
        if (!buffer) break;
        if (!*buffer) continue;  // the wake-up of a loop being stopped
        std::vector<float> samples;
        // A buffer that cannot be converted costs its own samples and nothing more: the loop goes
        // on with the next one, and the decoder state is kept because the decoder did not see the
        // audio.
        try {
            samples = convert(**buffer);
        } catch (...) {
            const auto failure = std::current_exception();
            if (token.isCancelled() || RetryPolicy::isCancellation(failure)) return;
            const auto error = SlidingWindowAsrError::audioBufferProcessingFailed(failure);
            logger_.error("Audio buffer processing error: " + std::string(error.what()));
            // The pointer is made from the concrete error type, which attemptErrorRecovery() needs
            // to catch it and switch on its kind.
            attemptErrorRecovery(std::make_exception_ptr(error));
            continue;
        }
        appendSamplesAndProcess(lock, std::move(samples), token);
    }
    processRemainingSamples(lock, token);
    logger_.info("Recognition task completed");
}

void SlidingWindowAsrManager::stopLoop() {
    std::thread loop;
    {
        std::lock_guard lock(mutex_);
        // Moving the thread out below leaves loop_ not joinable, so a second call returns here
        // instead of joining twice.
        if (!loop_.joinable()) return;
        // The woken loop must retake the lock before it goes on, so it finds the token cancelled
        // and does not wait for audio again.
        loopToken_.cancel();
        input_->send(nullptr);  // wakes a loop waiting for audio
        loop = std::move(loop_);
    }
    // Joined without the lock, since the loop needs it to come to its end.
    loop.join();
}

// The token is not cancelled, unlike in stopLoop(), so buffers still queued are decoded before the
// join returns.
std::string SlidingWindowAsrManager::finish() {
    std::thread loop;
    {
        std::lock_guard lock(mutex_);
        logger_.info("Finishing sliding-window ASR...");
        input_->finish();
        inputEnded_ = true;
        loop = std::move(loop_);
    }
    // Without a running loop there is nothing to wait for, and the result comes from the state
    // already collected.
    if (loop.joinable()) loop.join();
    std::lock_guard lock(mutex_);
    if (loopFailure_) throw *loopFailure_;
    // Both conditions are needed: a stream without audio also has no processed windows, and it
    // returns an empty transcript instead of throwing.
    if (processedChunks_ == 0 && lastWindowError_) {
        logger_.error("All " + std::to_string(failedWindowCount_) +
                      " window(s) failed to process; throwing last error instead of returning an empty transcript");
        throw *lastWindowError_;
    }
    if (failedWindowCount_ > 0)
        logger_.warning(std::to_string(failedWindowCount_) +
                        " window(s) failed during streaming; transcript may be missing segments");
    std::string text;
    // Rendering all tokens at once lets the recognizer join pieces across window borders. With a
    // rescorer this would undo its rewrites, so the transcripts are used, with a space between
    // them only when both hold text: confirmed "Kube w2" and volatile "w3" give "Kube w2 w3". They
    // also serve when cleanup() has released the recognizer.
    if (!vocabularyBoosting_ && !accumulatedTokens_.empty() && recognizer_)
        text = recognizer_->tokensToText(accumulatedTokens_);
    else
        text = confirmedTranscript_.empty() ? volatileTranscript_
               : volatileTranscript_.empty() ? confirmedTranscript_
                                             : confirmedTranscript_ + " " + volatileTranscript_;
    logger_.info("Final transcription: " + std::to_string(unicode::characterCount(text)) + " characters");
    return text;
}

void SlidingWindowAsrManager::reset() {
    std::lock_guard lock(mutex_);
    // A window whose decode is running now was cut from the old utterance, and the changed count
    // tells it so.
    ++resets_;
    volatileTranscript_.clear();
    confirmedTranscript_.clear();
    processedChunks_ = 0;
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    startTime_ = std::chrono::system_clock::now();
    sampleBuffer_.clear();
    // Positions count from the start of the utterance, so both go back to 0 together with the
    // emptied buffer. Audio still queued in input_ is not removed and counts as part of the new
    // utterance.
    bufferStartIndex_ = 0;
    nextWindowCenterStart_ = 0;
    if (recognizer_) decoderState_ = TdtDecoderState::make(recognizer_->decoderLayerCount());
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    logger_.info("SlidingWindowAsrManager reset for source: " + std::string(caseName(audioSource_)));
}

// The thread stays in loop_ and is joined later by finish(), start() or the destructor.
void SlidingWindowAsrManager::cancel() {
    std::lock_guard lock(mutex_);
    input_->finish();
    inputEnded_ = true;
    loopToken_.cancel();
    // lock() gives null when the consumer has already let go of its stream.
    if (auto updates = updates_.lock()) updates->finish();
    updates_.reset();
    logger_.info("SlidingWindowAsrManager cancelled");
}

void SlidingWindowAsrManager::cleanup() {
    // Called before the lock is taken, because cancel() locks the same mutex itself.
    cancel();
    std::lock_guard lock(mutex_);
    if (recognizer_) recognizer_->cleanup();
    recognizer_.reset();
    logger_.info("SlidingWindowAsrManager resources cleaned up");
}

// Runs with the lock held. The error is rethrown to find its type: a model failure or an unknown
// exception rebuilds the decoder state, while the other kinds are just logged.
void SlidingWindowAsrManager::attemptErrorRecovery(const std::exception_ptr& error) {
    logger_.warning("Attempting error recovery for: " + describeError(error));
    try {
        std::rethrow_exception(error);
    } catch (const SlidingWindowAsrError& failure) {
        using Case = SlidingWindowAsrError::Case;
        switch (failure.kind()) {
        case Case::streamAlreadyExists:
            logger_.error("Stream already exists - cannot recover automatically");
            break;
        case Case::audioBufferProcessingFailed: logger_.info("Recovering from audio buffer error"); break;
        case Case::audioConversionFailed: logger_.info("Recovering from audio conversion error"); break;
        case Case::modelProcessingFailed:
            logger_.info("Recovering from model processing error - resetting decoder state");
            resetDecoderState();
            break;
        case Case::invalidConfiguration:
            logger_.error("Configuration error cannot be recovered automatically");
            break;
        case Case::modelsNotLoaded: logger_.error("Models not loaded - cannot recover automatically"); break;
        case Case::bufferOverflow: logger_.info("Buffer overflow handled automatically"); break;
        }
    } catch (...) {
        resetDecoderState();
    }
}

void SlidingWindowAsrManager::resetDecoderState() {
    // Without a recognizer the layer count is unknown, so the old state stays; start() makes a new
    // one anyway.
    if (!recognizer_) return;
    decoderState_ = TdtDecoderState::make(recognizer_->decoderLayerCount());
    logger_.info("Successfully reset decoder state during error recovery");
}

}  // namespace velomir
