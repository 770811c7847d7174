// Creation, the stream's audio intake, chunk loop, finish and reset, and the protocol answers.
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"

#include "Velomir/ASR/Streaming/RnntDecoder.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrUtils.hpp"
#include "Velomir/ASR/Tokenizer.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace velomir {
namespace {

constexpr double kSampleRate = 16000;
// At 16 kHz this is 57,600,000 samples, the same as maximumBufferedSamples, so the longest silence
// fits only into an empty buffer.
constexpr double kLongestSilenceSeconds = 3600;

// These values have to agree with the mel frame counts in the chunk geometry: with centre padding
// a window gives samples / 160 + 1 frames, so 2,560 samples give 17, 10,080 give 64 and 20,480
// give 129. Changing the hop length would break that match.
AudioMelSpectrogram::Configuration melConfiguration() {
    return {.sampleRate = 16000,
            .nMels = 128,
            .nFFT = 512,
            .hopLength = 160,
            .winLength = 400,
            .preemph = 0.97f,
            .logFloor = 5.9604645e-08f,
            .logFloorMode = AudioMelSpectrogram::LogFloorMode::additive,
            .windowPeriodic = false,
            .padTo = 1};
}

}  // namespace

StreamingEouAsrManager::StreamingEouAsrManager(coreml::MLModelConfiguration configuration, StreamingChunkSize chunkSize,
                                               int eouDebounceMs, bool debugFeatures)
    : melProcessor_(melConfiguration()),
      chunkSize_(chunkSize),
      geometry_(geometry(chunkSize)),
      debugFeatures_(debugFeatures),
      eouDebounceMs_(eouDebounceMs),
      configuration_(std::move(configuration)) {
    logger_.info("Initialized with chunk size: " + std::to_string(geometry_.chunkMs) +
                 "ms, EOU debounce: " + std::to_string(eouDebounceMs_) + "ms");
}

// Defined here, where RnntDecoder is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
StreamingEouAsrManager::~StreamingEouAsrManager() = default;

std::string StreamingEouAsrManager::displayName() const {
    return "Parakeet EOU 120M (" + std::to_string(geometry_.chunkMs) + "ms)";
}

void StreamingEouAsrManager::appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) {
    calls_.run([&] { StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_); });
}

std::string StreamingEouAsrManager::process(const avfoundation::AVAudioPCMBuffer& buffer) {
    calls_.run([&] {
        // Append and chunk loop share one locked call, so no other caller's audio can slip in
        // between. If a chunk throws, the new audio is already buffered: retry with
        // processBufferedAudio, since pushing the same buffer again would duplicate it.
        StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
        runChunkLoopLocked();
    });
    return "";
}

void StreamingEouAsrManager::processBufferedAudio() {
    calls_.run([&] { runChunkLoopLocked(); });
}

void StreamingEouAsrManager::appendSilence(double seconds) {
    // The finiteness test is needed for NaN, which passes both comparisons. The range also keeps
    // the later conversion to an integer defined.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kLongestSilenceSeconds)
        throw std::invalid_argument("appended silence needs a duration from 0 to 3600 seconds");
    calls_.run([&] {
        // The fraction is cut off: 0.0001 s is 1.6 samples and appends 1.
        const auto samples = std::size_t(seconds * kSampleRate);
        StreamingAsrUtils::checkBufferRoom(audioBuffer_, samples);
        audioBuffer_.resize(audioBuffer_.size() + samples, 0.0f);
    });
}

void StreamingEouAsrManager::processChunk(std::span<const float> samples) {
    // The window comes straight from the caller; nothing is taken from audioBuffer_ here.
    calls_.run([&] { processChunkLocked(samples); });
}

// Needs the lock held. Under ms320, 25,440 buffered samples give four windows, starting at 0,
// 5,120, 10,240 and 15,360, and leave 4,960 samples, the part a fifth window would share with the
// fourth.
void StreamingEouAsrManager::runChunkLoopLocked() {
    const auto window = std::size_t(geometry_.windowSamples), shift = std::size_t(geometry_.shiftSamples);
    while (audioBuffer_.size() >= window) {
        const std::vector<float> chunk(audioBuffer_.begin(), audioBuffer_.begin() + std::ptrdiff_t(window));
        processChunkLocked(chunk);
        // Dropping samples only after the chunk returned is what keeps a failed window in the
        // buffer for another try.
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + std::ptrdiff_t(std::min(shift, audioBuffer_.size())));
    }
}

std::string StreamingEouAsrManager::finish() {
    std::string transcript;
    calls_.run([&] {
        if (!audioBuffer_.empty()) {
            // The overlapping loop has to come first: processRemainingAudio advances by a whole
            // window and would skip the overlap. After the loop less than a window is left, so the
            // second call runs at most one padded chunk. Exactly 2,560 samples under ms160
            // therefore give two chunks, the second from the 1,280 samples the shift left behind.
            runChunkLoopLocked();
            StreamingAsrUtils::processRemainingAudio(audioBuffer_, std::size_t(geometry_.windowSamples),
                                                     [&](std::span<const float> chunk) { processChunkLocked(chunk); });
        }
        if (!tokenizer_) return;
        // The text is built from the token ids, so it must be taken before they are cleared.
        transcript = transcriptLocked();
        accumulatedTokenIds_.clear();
        accumulatedTokenTimestampsMs_.clear();
        accumulatedRawTokenStrings_.clear();
        accumulatedEouTimestampsMs_.clear();
    });
    return transcript;
}

void StreamingEouAsrManager::reset() {
    calls_.run([&] { resetLocked(); });
}

// Needs the lock held. Callbacks, debounce, configuration and loaded models survive, so the next
// stream can begin at once.
void StreamingEouAsrManager::resetLocked() {
    StreamingAsrUtils::resetBuffers(audioBuffer_, accumulatedTokenIds_, processedChunks_);
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    debugFeatureBuffer_.clear();
    eouDetected_ = false;
    eouFirstDetectedAt_.reset();
    totalSamplesProcessed_ = 0;
    // Caches exist only with an installed model set; without one there is nothing to renew.
    if (caches_) {
        try {
            caches_ = StreamingEncoderCaches::zeros(chunkSize_);
        } catch (const std::exception& error) {
            // Logged and not rethrown, so the decoder below is still reset.
            logger_.warning(std::string("Could not renew the encoder caches: ") + error.what());
        }
    }
    if (rnntDecoder_) rnntDecoder_->reset();
}

std::string StreamingEouAsrManager::transcriptLocked() const {
    // Decodes the whole id list on each call instead of extending an earlier text.
    return tokenizer_ ? StreamingAsrUtils::tokensToText(accumulatedTokenIds_, *tokenizer_) : std::string();
}

void StreamingEouAsrManager::setEouCallback(StreamingTranscriptCallback callback) {
    const auto lock = calls_.lock();
    eouCallback_ = std::move(callback);
}

void StreamingEouAsrManager::setPartialCallback(StreamingTranscriptCallback callback) {
    const auto lock = calls_.lock();
    partialCallback_ = std::move(callback);
}

std::string StreamingEouAsrManager::currentTranscript() const {
    // May be called from inside a transcript callback, because callbacks run after the lock is
    // released. It then sees the state left by the whole call, which can be further on than the
    // text the callback received.
    const auto lock = calls_.lock();
    return transcriptLocked();
}

std::vector<std::int64_t> StreamingEouAsrManager::tokenTimestampsMs() const {
    const auto lock = calls_.lock();
    // The copy is made before the lock is released, so the caller's list does not change with
    // later chunks.
    return accumulatedTokenTimestampsMs_;
}

std::vector<std::string> StreamingEouAsrManager::rawTokenStrings() const {
    const auto lock = calls_.lock();
    return accumulatedRawTokenStrings_;
}

std::vector<std::int64_t> StreamingEouAsrManager::eouTimestampsMs() const {
    const auto lock = calls_.lock();
    return accumulatedEouTimestampsMs_;
}

bool StreamingEouAsrManager::eouDetected() const {
    const auto lock = calls_.lock();
    return eouDetected_;
}

void StreamingEouAsrManager::setEouDetected(bool detected) {
    const auto lock = calls_.lock();
    // Changes the flag alone; a pending end and the recorded end times stay as they are.
    eouDetected_ = detected;
}

int StreamingEouAsrManager::eouDebounceMs() const {
    const auto lock = calls_.lock();
    return eouDebounceMs_;
}

void StreamingEouAsrManager::setEouDebounceMs(int milliseconds) {
    const auto lock = calls_.lock();
    eouDebounceMs_ = milliseconds;
}

coreml::MLModelConfiguration StreamingEouAsrManager::configuration() const {
    const auto lock = calls_.lock();
    return configuration_;
}

void StreamingEouAsrManager::setConfiguration(coreml::MLModelConfiguration configuration) {
    const auto lock = calls_.lock();
    // Only stored: models that are already loaded are not touched here.
    configuration_ = std::move(configuration);
}

std::vector<std::int64_t> StreamingEouAsrManager::frameTimestampsMs(std::int64_t frameOffset,
                                                                    const std::vector<std::int64_t>& frames,
                                                                    std::int64_t msPerFrame) {
    std::vector<std::int64_t> times;
    times.reserve(frames.size());
    // The offset counts frames, not chunks. For chunk 2 of ms320 it is 2 × 4 = 8, so frame 3 lies
    // at (8 + 3) × 80 = 880 ms.
    for (auto frame : frames) times.push_back((frameOffset + frame) * msPerFrame);
    return times;
}

}  // namespace velomir
