// The recognition entry points: samples, buffers and files in, one ASRResult out. One window
// is decoded here; longer audio and long files go to the chunk processor.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"
#include "Velomir/ASR/Chunked/LeadingSilence.hpp"
#include "Velomir/ASR/StrayPunctuation.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Audio/AudioSourceFactory.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cmath>

namespace velomir {
namespace {


// Deletes the disk-backed source's temporary file on every way out.
class RemoveSampleFile {
public:
    // Keeps only a reference, so the source must outlive this guard: declare the guard after the
    // source, as transcribeDiskBacked does.
    explicit RemoveSampleFile(const DiskBackedAudioSampleSource& source) : source_(source) {}
    ~RemoveSampleFile() { source_.cleanup(); }
    // A copy would delete the file when it went out of scope, while the other guard's source might
    // still be read.
    RemoveSampleFile(const RemoveSampleFile&) = delete;
    RemoveSampleFile& operator=(const RemoveSampleFile&) = delete;

private:
    const DiskBackedAudioSampleSource& source_;
};

}  // namespace

// Ties the progress stream to the outcome of the work. Short audio leaves the stream untouched.
// For long audio the stream ends only after the result exists, or ends with the same exception
// that the caller then receives.
template <typename Work>
ASRResult AsrManager::withProgress(bool isLong, Work&& work) {
    if (!isLong) return work();
    progressEmitter_->stream();
    try {
        ASRResult result = work();
        progressEmitter_->finish();
        return result;
    } catch (...) {
        progressEmitter_->fail(std::current_exception());
        throw;
    }
}

// Leading silence is put in front of the samples before decoding, so it counts towards the window.
// Audio that fills the window exactly still decodes in one pass.
bool AsrManager::decodesInChunks(std::size_t sampleCount) const {
    return sampleCount + size_t(leadingSilence_.load()) > size_t(ASRConstants::maxModelSamples);
}

bool AsrManager::decodesRecordingInChunks(std::size_t sampleCount) const {
    // A recording inside one window but longer than a piece is planned as the chunk processor
    // plans a longer one's last chunk: in pieces, those before the stop decoded while recording.
    return decodesInChunks(sampleCount) ||
           (sampleCount + size_t(leadingSilence_.load()) > size_t(ChunkProcessor::recordingTailPieceSamples) &&
            ChunkProcessor().plansChunks(*this));
}

ASRResult AsrManager::transcribeSamples(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                        std::optional<Language> language,
                                        const ChunkProcessor::DecodedChunks* decodedAhead) {
    // Decided once and handed on, so the progress stream and the decode take the same road. Only a
    // recording with chunks decoded ahead may be chunked while it still fits one window.
    const bool chunked = decodedAhead ? decodesRecordingInChunks(samples.size()) : decodesInChunks(samples.size());
    return withProgress(chunked, [&] { return transcribeCore(samples, decoderState, language, decodedAhead, chunked); });
}

ASRResult AsrManager::transcribeBuffer(const avfoundation::AVAudioPCMBuffer& buffer, TdtDecoderState& decoderState,
                                       std::optional<Language> language) {
    // Converted first, so the length checks that follow count samples as the recognizer will get
    // them.
    return transcribeSamples(audioConverter_.resampleBuffer(buffer), decoderState, language);
}

// Chooses between reading the whole file into memory and the disk-backed road. The latter is not
// given decoderState, so the caller's state stays as it was for such files.
ASRResult AsrManager::transcribeURL(const std::filesystem::path& url, TdtDecoderState& decoderState,
                                    std::optional<Language> language) {
    if (config_.streamingEnabled) {
        double estimate = 0;
        {
            const avfoundation::AVAudioFile file(url);
            // The length after resampling, worked out without converting: 80,000 frames at 8 kHz
            // count as 160,000 samples at a configured 16 kHz. The inner scope destroys this file
            // object before the file is opened again for the conversion.
            estimate = std::ceil(double(config_.sampleRate) / file.processingFormat().sampleRate() *
                                 double(file.length()));
        }
        // Strictly greater, so a file of exactly the threshold's length is recognized in memory.
        if (estimate > double(config_.streamingThreshold)) return transcribeDiskBacked(url, language);
    }
    return transcribeSamples(audioConverter_.resampleAudioFile(url), decoderState, language);
}

ASRResult AsrManager::transcribeDiskBacked(const std::filesystem::path& url, std::optional<Language> language) {
    // Checked before the conversion, so an uninitialized manager fails without writing a sample
    // file.
    if (!isAvailable()) throw ASRError::notInitialized();
    const auto startTime = std::chrono::system_clock::now();
    auto source = std::make_shared<DiskBackedAudioSampleSource>(
        AudioSourceFactory().makeDiskBackedSource(url, config_.sampleRate).first);
    // Must stand before the length check, whose throw would otherwise leave the sample file
    // behind.
    RemoveSampleFile removeSampleFile(*source);
    const int64_t sampleCount = source->sampleCount();
    // Counts the file's own samples; leading silence cannot lift a clip that is too short over the
    // minimum.
    if (sampleCount < ASRConstants::minimumSampleCount(config_.sampleRate)) throw ASRError::invalidAudioData();
    const int64_t silence = leadingSilence_.load();
    if (!silence)
        return withProgress(sampleCount > ASRConstants::maxModelSamples,
                            [&] { return processChunks(source, sampleCount, startTime, language); });
    // From here the silence is part of the audio: it counts in the total and is served ahead of
    // the file's samples. Its length in seconds goes to withoutLeadingSilence, for example 8,000
    // samples at 16 kHz as 0.5 s.
    const int64_t heard = sampleCount + silence;
    return withoutLeadingSilence(withProgress(heard > ASRConstants::maxModelSamples, [&] {
                                     return processChunks(std::make_shared<SilenceLedSource>(source, silence), heard,
                                                          startTime, language);
                                 }),
                                 double(silence) / double(config_.sampleRate));
}

ASRResult AsrManager::transcribeCore(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                     std::optional<Language> language,
                                     const ChunkProcessor::DecodedChunks* decodedAhead, bool chunked) {
    std::int64_t silence = 0;
    {
        // The lock covers only the availability check and the copy of the silence. The copy keeps
        // one value for this whole call, though the member may change while decoding runs.
        std::lock_guard lock(mutex_);
        if (!isAvailableLocked()) throw ASRError::notInitialized();
        silence = leadingSilence_;
    }
    // Measured before silence is added. At 16 kHz 4,799 samples are refused and 4,800 are
    // accepted.
    if (int64_t(samples.size()) < ASRConstants::minimumSampleCount(config_.sampleRate))
        throw ASRError::invalidAudioData();
    const auto startTime = std::chrono::system_clock::now();
    // Shared by the plain and the silence-led case. Only the one-window branch uses decoderState;
    // the chunked branch leaves it untouched.
    const auto recognize = [&](const std::vector<float>& heard) {
        if (chunked)
            return processChunks(std::make_shared<ArrayAudioSampleSource>(heard), int64_t(heard.size()), startTime,
                                 language, decodedAhead);
        return transcribeWindow(heard, decoderState, language, startTime);
    };
    if (!silence) return recognize(samples);
    return withoutLeadingSilence(recognize(afterSilence(samples, silence)), double(silence) / double(config_.sampleRate));
}

// Decodes audio that fits one window and builds the result from the tokens left after stray
// punctuation is removed. The samples must not exceed maxModelSamples, since the resize below
// would cut off the rest; the callers' choice of road ensures this.
ASRResult AsrManager::transcribeWindow(std::vector<float> samples, TdtDecoderState& decoderState,
                                       std::optional<Language> language, std::chrono::system_clock::time_point startTime) {
    // Read before the vector is moved from and padded, because the duration below must be that of
    // the real audio.
    const size_t given = samples.size();
    // The zeros that fill the window are not audio: the preprocessor is told the samples' own
    // length, so its per-band statistics and the frames it marks valid are those of the clip alone
    // (counting the zeros up to a whole frame as audio changes what the recognizer hears).
    const int validLength = int(given);
    std::vector<float> aligned = std::move(samples);
    aligned.resize(size_t(ASRConstants::maxModelSamples), 0.0f);

    // Held until the result is built, so windows of one manager decode one at a time and the
    // vocabulary stays the same from the stray marks to the timings.
    std::lock_guard lock(mutex_);
    const DecodeWindow window{.frameShift = 0, .finalWindow = true, .frameOffset = 0, .language = language};
    auto [hypothesis, encoderLength] = runInferencePassWithRecovery(aligned, validLength, std::nullopt, decoderState, window);
    // The marks are computed once from the full sequence and then applied to all four lists. These
    // must stay parallel: if one kept an extra entry, createTokenTimings could return nothing and
    // calculateConfidence fall back to 0.5.
    const std::vector<bool> stray = strayPunctuationTokens(hypothesis.ySequence, vocabulary_);
    for (auto* values : {&hypothesis.ySequence, &hypothesis.timestamps, &hypothesis.tokenDurations})
        removeMarked(*values, stray);
    removeMarked(hypothesis.tokenConfidences, stray);

    ASRResult result;
    result.text = tokensToText(hypothesis.ySequence);
    result.tokenTimings = createTokenTimings(hypothesis.ySequence, hypothesis.timestamps,
                                             hypothesis.tokenConfidences, hypothesis.tokenDurations);
    // Emptiness is judged on the trimmed text, so tokens that amount to spaces alone also get the
    // least confidence.
    result.confidence = calculateConfidence(int(hypothesis.ySequence.size()),
                                            unicode::trimmedWhitespace(result.text).empty(),
                                            hypothesis.tokenConfidences);
    result.duration = double(given) / double(config_.sampleRate);
    // The start comes from the caller: a disk-backed file's time includes its conversion, while
    // samples are timed from after their checks.
    result.processingTime = std::chrono::duration<double>(std::chrono::system_clock::now() - startTime).count();
    return result;
}

// Sets up a fresh chunk processor for each call, so no setting carries over from one recording to
// the next. decodedAhead is borrowed, not owned, and must stay valid until process returns.
ASRResult AsrManager::processChunks(std::shared_ptr<const AudioSampleSource> source, int64_t totalSamples,
                                    std::chrono::system_clock::time_point startTime, std::optional<Language> language,
                                    const ChunkProcessor::DecodedChunks* decodedAhead) {
    ChunkProcessor processor;
    processor.sampleSource = std::move(source);
    processor.totalSamples = totalSamples;
    processor.decodedAhead = decodedAhead;
    processor.lastChunkAtOwnLength = decodedAhead != nullptr;  // a recording's: only its new tail is left
    // Set only for a recording with chunks decoded ahead, with the same piece length that
    // decodesRecordingInChunks compares against; the two must agree.
    if (decodedAhead) processor.tailPieceSamples = ChunkProcessor::recordingTailPieceSamples;
    processor.logger = AppLogger("ChunkProcessor");
    processor.overlapSeconds = 2.0;
    processor.melContextSamples = 1280;
    processor.noMelWarmupPrefixFrames = 0;
    // The handler reaches the emitter weakly: once the manager is gone, progress is dropped.
    const std::weak_ptr<ProgressEmitter> emitter = progressEmitter_;
    auto progressHandler = [emitter](double fraction) {
        if (auto alive = emitter.lock()) alive->report(fraction);
    };
    // The processor works through this manager but is not given the caller's decoder state. An
    // exception from it passes through to withProgress, which ends the progress stream with it.
    return processor.process(*this, startTime, progressHandler, language);
}

}  // namespace velomir
