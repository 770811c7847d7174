// The stream's audio intake and results: samples buffered and cut into chunks (each decoded with
// the following chunk as its look-ahead when that is buffered), the stream's end with its padded
// last chunk, the final text with optional terminal punctuation, the running transcript and the
// token timings.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/StreamingAsrUtils.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>

namespace velomir {
namespace {

// Mel frames start this many samples apart, so eight of them span one 1280-sample encoder frame.
// With chunkMelFrames at 56, a chunk is 8960 samples, or 7 encoder frames.
constexpr std::size_t kMelHopSamples = 160;
// Consumed samples are dropped in one move once more than this many chunks of them have gathered.
constexpr std::size_t kConsumedChunksKept = 16;

}  // namespace

std::size_t StreamingNemotronMultilingualAsrManager::chunkSampleCount() const {
    return std::size_t(config_.chunkMelFrames) * kMelHopSamples;
}

// Any single fused decoder-joint model is enough, but the separate decoder and joint count only as
// a pair.
bool StreamingNemotronMultilingualAsrManager::hasDecodePathLocked() const {
    return decoderJoint_ || decoderJointNoEncProj_ || decoderJointArgmax_ || (decoder_ && joint_);
}

void StreamingNemotronMultilingualAsrManager::requireStreamModelsLocked() const {
    if (!hasDecodePathLocked() || !melExtractor_ || !encoder_) throw ASRError::notInitialized();
}

// Loaded models are not required here: the audio just waits until processAudio or a finish decodes
// it. Resampling runs before the lock, so the mutex is held only for the append.
void StreamingNemotronMultilingualAsrManager::appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) {
    const auto samples = audioConverter_.resampleBuffer(buffer);
    Lock lock(mutex_);
    StreamingAsrUtils::checkBufferRoom(audioBuffer_, samples.size());
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
}

std::string StreamingNemotronMultilingualAsrManager::processBuffer(const avfoundation::AVAudioPCMBuffer& buffer) {
    return processAudio(audioConverter_.resampleBuffer(buffer));
}

std::string StreamingNemotronMultilingualAsrManager::processAudio(std::span<const float> samples) {
    Lock lock(mutex_);
    // Checked before the insert, so a call without models throws and leaves the buffer as it was.
    requireStreamModelsLocked();
    StreamingAsrUtils::checkBufferRoom(audioBuffer_, samples.size());
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    decodeWholeChunksLocked();
    // The result is always empty; text is read through currentTranscript, the partial callback or
    // a finish.
    return "";
}

void StreamingNemotronMultilingualAsrManager::decodeWholeChunksLocked() {
    const auto chunk = chunkSampleCount();
    // audioBufferOffset_ marks the first unconsumed sample and moves only past chunks that were
    // present, so the subtraction cannot wrap. With 8960-sample chunks and 20000 samples pending,
    // the first chunk gets a look-ahead, the second has only 2080 samples after it and gets none,
    // and those 2080 stay pending.
    while (audioBuffer_.size() - audioBufferOffset_ >= chunk) {
        const std::span<const float> current(audioBuffer_.data() + audioBufferOffset_, chunk);
        std::optional<std::span<const float>> next;
        if (audioBuffer_.size() - audioBufferOffset_ >= 2 * chunk)
            next = std::span<const float>(current.data() + chunk, chunk);
        // Consuming only moves the offset, because the rescue tracker still reads this span
        // afterwards; the erase that would invalidate it waits until the call returns.
        decodeTrackedChunkLocked(current, next, [&] { audioBufferOffset_ += chunk; });
        if (audioBufferOffset_ > kConsumedChunksKept * chunk) {
            audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + std::ptrdiff_t(audioBufferOffset_));
            audioBufferOffset_ = 0;
        }
    }
}

void StreamingNemotronMultilingualAsrManager::decodeTrackedChunkLocked(std::span<const float> chunk,
                                                                       std::optional<std::span<const float>> next,
                                                                       const std::function<void()>& consume) {
    // The blank-span rescue's tracker hears every chunk decoded outside a rescue.
    const bool tracked = blankRescueActive() && !inBlankRescue_;
    // Taken before the cursor advances, so the tracker's first window gets the chunk's own first
    // frame.
    const auto startFrame = rescueFrameCursor_;
    // If this throws, neither the offset nor the frame cursor has moved, so the same samples are
    // decoded again by the next call.
    processChunkLocked(chunk, next);
    // Decoded, its tokens committed: consumed even when the rescue below fails.
    consume();
    if (!tracked) return;
    // Advanced before the tracker runs, so a failing rescue cannot leave later chunks with stale
    // frame numbers.
    rescueFrameCursor_ += std::int64_t(chunk.size() / kEncoderFrameSamples);
    accumulateRescueSpanLocked(chunk, startFrame);
}

std::string StreamingNemotronMultilingualAsrManager::finish() { return finishWithTokenTimings().first; }

std::pair<std::string, std::vector<TokenTiming>> StreamingNemotronMultilingualAsrManager::finishWithTokenTimings() {
    Lock lock(mutex_);
    requireStreamModelsLocked();
    if (!tokenizer_) throw ASRError::notInitialized();
    // Whole chunks are pending only when appendAudio stored them: every one is decoded.
    decodeWholeChunksLocked();
    if (audioBuffer_.size() > audioBufferOffset_) {
        // Less than one chunk remains here, so the resize only adds zeros: 2080 leftover samples
        // get 6880 more.
        audioBuffer_.resize(audioBufferOffset_ + chunkSampleCount(), 0.0f);
        // A copy is needed because consuming clears audioBuffer_ before the tracker reads the
        // chunk.
        const std::vector<float> last(audioBuffer_.begin() + std::ptrdiff_t(audioBufferOffset_), audioBuffer_.end());
        decodeTrackedChunkLocked(last, std::nullopt, [&] {
            audioBuffer_.clear();
            audioBufferOffset_ = 0;
        });
    }
    // A span still open at the end must close before the ids are decoded, or its rescued tokens
    // would miss the final text.
    if (blankRescueActive() && rescueSpanOpen_) closeRescueSpanLocked();

    const auto decoded = tokenizer_->decode(accumulatedTokenIds_);
    // The first language found is kept; later decodes do not replace it.
    if (!firstDetectedLanguage_) firstDetectedLanguage_ = decoded.detectedLanguage;
    lastFinishTokenCount_ = std::int64_t(accumulatedTokenIds_.size());
    lastFinishDetectedLanguage_ = firstDetectedLanguage_;
    lastFinishProcessedChunks_ = processedChunks_;
    lastFinishTokenTimings_ = std::move(accumulatedTokenTimings_);
    accumulatedTokenTimings_.clear();
    // Cleared only after the count and text were taken. The encoder caches, decoder state, chunk
    // count and detected language are left as they are by this method.
    accumulatedTokenIds_.clear();
    if (vocabularyBias_) vocabularyBias_->reset();
    auto text = decoded.text;
    if (appendTerminalPunctuation_) text = appendingTerminalPunctuation(text, lastFinishDetectedLanguage_);
    return {std::move(text), lastFinishTokenTimings_};
}

// Decodes all accumulated ids anew on each call and adds no terminal punctuation. It may also
// settle the detected language before the finish does.
std::string StreamingNemotronMultilingualAsrManager::currentTranscript() {
    Lock lock(mutex_);
    if (!tokenizer_) return "";
    const auto decoded = tokenizer_->decode(accumulatedTokenIds_);
    if (!firstDetectedLanguage_) firstDetectedLanguage_ = decoded.detectedLanguage;
    return decoded.text;
}

// Empty right after a finish, which moves the timings into its own result.
std::vector<TokenTiming> StreamingNemotronMultilingualAsrManager::tokenTimings() const {
    Lock lock(mutex_);
    return accumulatedTokenTimings_;
}

StreamingNemotronMultilingualAsrManager::FinishSummary StreamingNemotronMultilingualAsrManager::lastFinishSummary() const {
    Lock lock(mutex_);
    return {lastFinishTokenCount_, lastFinishDetectedLanguage_, lastFinishProcessedChunks_};
}

std::size_t StreamingNemotronMultilingualAsrManager::pendingSampleCount() const {
    Lock lock(mutex_);
    return audioBuffer_.size() - audioBufferOffset_;
}

// Chunks decoded by a blank-span rescue are not included, since the rescue restores this count.
std::int64_t StreamingNemotronMultilingualAsrManager::processedChunks() const {
    Lock lock(mutex_);
    return processedChunks_;
}

std::string StreamingNemotronMultilingualAsrManager::appendingTerminalPunctuation(
    const std::string& text, const std::optional<std::string>& language) {
    const auto trimmed = unicode::trimmedWhitespace(text);
    // Whitespace-only text comes back untouched, which also guarantees a first and last character
    // below.
    if (trimmed.empty()) return text;
    const auto characters = unicode::characters(trimmed);
    std::string result = unicode::uppercased(characters.front());
    // The cut uses the original character's byte length, since its uppercase form may be longer or
    // shorter.
    result += std::string_view(trimmed).substr(characters.front().size());
    static constexpr std::array<std::string_view, 7> kClosingMarks{".", "!", "?", "\u3002", "\uff01", "\uff1f", "\u2026"};
    for (const auto mark : kClosingMarks)
        if (characters.back() == mark) return result;
    // Matching by prefix covers tags such as "zh-CN"; with no language the mark is ".", so " hello
    // " becomes "Hello.".
    const bool ideographic = language && (language->starts_with("zh") || language->starts_with("ja"));
    return result + (ideographic ? "\u3002" : ".");
}

}  // namespace velomir
