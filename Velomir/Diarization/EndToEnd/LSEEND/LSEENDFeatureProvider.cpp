/*
 * Samples wait in one queue, become normalised mel frames in a second, and leave as one shared
 * model input. Adding or flushing audio fills the first queue; nextChunkInput frames whatever is
 * still waiting there before it loads a window. The running mean and the mask position advance
 * with the stream, so snapshot, restore and reset handle them together with the queues under the
 * lock.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDFeatureProvider.hpp"

#include <algorithm>

namespace velomir {
namespace {

AudioMelSpectrogram::Configuration melConfiguration(const LSEENDMetadata& m) {
    AudioMelSpectrogram::Configuration config;
    config.sampleRate = int(m.sampleRate);
    config.nMels = int(m.nMels);
    config.nFFT = int(m.nFFT());
    config.hopLength = int(m.hopLength);
    config.winLength = int(m.winLength);
    config.preemph = 0;
    config.logFloor = 1e-10f;
    config.logFloorMode = AudioMelSpectrogram::LogFloorMode::clamped;
    config.windowPeriodic = true;
    config.padTo = 1;
    return config;
}

// convDelay zeros, then one chunk of ones, over which nextChunkInput slides a chunk-wide window.
// With convDelay 2 and chunkSize 4 this is 0 0 1 1 1 1: the first window is 0 0 1 1, later ones 1
// 1 1 1.
std::vector<float> maskOf(const LSEENDMetadata& m) {
    std::vector<float> mask(std::size_t(m.convDelay), 0.0f);
    mask.insert(mask.end(), std::size_t(m.chunkSize), 1.0f);
    return mask;
}

StreamingChunkQueue audioQueueOf(const LSEENDMetadata& m) {
    // Chunk plus context yields exactly subsampling * chunkSize frames. With hop 80, subsampling
    // 10, chunkSize 4 and nFFT 256: 3200 + 128 + 48 = 3376 samples, and (3376 - 256) / 80 + 1 = 40
    // frames.
    return {m.hopLength * m.subsampling * m.chunkSize, m.nFFT() / 2, m.nFFT() / 2 - m.hopLength, 1};
}

StreamingChunkQueue melQueueOf(const LSEENDMetadata& m) {
    // The sum equals inputMelFrames(): for the same sizes and contextSize 10, 40 + 10 + 1 = 51.
    return {m.subsampling * m.chunkSize, m.contextSize, m.contextSize - m.subsampling + 1, m.nMels};
}

}  // namespace

LSEENDFeatureProvider::LSEENDFeatureProvider(const LSEENDMetadata& m, std::optional<Snapshot> snapshot)
    : melSpectrogram_(melConfiguration(m)), converter_(double(m.sampleRate)),
      input_(m, snapshot ? std::optional<LSEENDState>(std::move(snapshot->state)) : std::nullopt),
      melQueue_(snapshot ? snapshot->melQueue : melQueueOf(m)),
      audioQueue_(snapshot ? snapshot->audioQueue : audioQueueOf(m)),
      cmnMean_(snapshot ? snapshot->cmnMean : std::vector<float>(std::size_t(m.nMels), 0.0f)),
      cmnCount_(snapshot ? snapshot->cmnCount : 0), decoderMaskEnd_(snapshot ? snapshot->decoderMaskEnd : 0),
      decoderMask_(maskOf(m)), flushSampleCount_(m.hopLength * (m.contextSize + m.convDelay * m.subsampling) + m.nFFT() / 2),
      chunkFrames_(m.chunkSize), nMels_(m.nMels), nFFT_(m.nFFT()) {}

std::int64_t LSEENDFeatureProvider::readyChunkCount() const {
    std::lock_guard held(lock_);
    return melQueue_.readyChunkCount();
}

void LSEENDFeatureProvider::appendSamplesLocked(std::span<const float> samples) { audioQueue_.append(samples); }

void LSEENDFeatureProvider::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                     bool process) {
    std::vector<float> converted;
    std::span<const float> atModelRate = samples;
    if (sourceSampleRate && !samples.empty() && *sourceSampleRate != converter_.targetFormat().sampleRate()) {
        converted = converter_.resample(samples, *sourceSampleRate);
        atModelRate = converted;
    }
    // Taken only after resampling, so a long conversion does not block other callers and a
    // throwing one leaves nothing queued.
    std::lock_guard held(lock_);
    appendSamplesLocked(atModelRate);
    if (process) processPendingAudioLocked();
}

std::int64_t LSEENDFeatureProvider::addAudio(const std::filesystem::path& fileURL) {
    const auto samples = converter_.resampleAudioFile(fileURL);
    std::lock_guard held(lock_);
    appendSamplesLocked(samples);
    processPendingAudioLocked();
    return std::int64_t(samples.size());
}

void LSEENDFeatureProvider::flush(bool process) {
    std::lock_guard held(lock_);
    audioQueue_.append(0.0f, flushSampleCount_);
    const auto chunk = audioQueue_.chunkFloats();
    const auto r = std::max<std::int64_t>(0, audioQueue_.pendingCount() - audioQueue_.contextFloats()) % chunk;
    // Fills up the last chunk, since a partial one would stay queued. With a chunk of 3200 and r =
    // 2352 it adds 848 zeros; the outer modulo makes r = 0 add none instead of a whole chunk.
    audioQueue_.append(0.0f, (chunk - r) % chunk);
    if (process) processPendingAudioLocked();
}

void LSEENDFeatureProvider::processPendingAudio() {
    std::lock_guard held(lock_);
    processPendingAudioLocked();
}

void LSEENDFeatureProvider::processPendingAudioLocked() {
    const auto slice = audioQueue_.drainChunks();
    if (!slice) return;
    auto features = melSpectrogram_.computeFlat(*slice, 0, AudioMelSpectrogram::PaddingMode::prePadded);
    auto& values = features.values;
    values.resize(std::size_t(features.frameCount * nMels_));
    // The factor is 1 / ln 10, turning natural logs into log10.
    for (auto& value : values) value *= log10Scale_;
    for (std::int64_t frame = 0; frame < features.frameCount; ++frame) {
        // The mean takes in a frame before being subtracted from it, and earlier frames are not
        // revised. Band values 2 then 4 give means 2 then 3 and outputs 0 then 1.
        ++cmnCount_;
        const float factor = 1.0f / float(cmnCount_);
        float* row = values.data() + frame * nMels_;
        for (std::int64_t band = 0; band < nMels_; ++band) {
            cmnMean_[band] += (row[band] - cmnMean_[band]) * factor;
            row[band] -= cmnMean_[band];
        }
    }
    melQueue_.append(values);
}

LSEENDInput* LSEENDFeatureProvider::nextChunkInput() {
    std::lock_guard held(lock_);
    processPendingAudioLocked();
    const auto chunk = melQueue_.popChunk();
    if (!chunk) return nullptr;
    const auto maskCount = std::int64_t(decoderMask_.size());
    const auto newEnd = std::min(maskCount, decoderMaskEnd_ + chunkFrames_);
    decoderMaskEnd_ = newEnd;
    // Equals the zeros in this window. With 6 mask entries and chunks of 4, the first call ends at
    // 4 and gives 2; the next is capped at 6 and gives 0.
    const auto warmup = std::min(chunkFrames_, maskCount - newEnd);
    const std::span<const float> window(decoderMask_.data() + (newEnd - chunkFrames_), std::size_t(chunkFrames_));
    input_.load(*chunk, window, warmup);
    return &input_;
}

LSEENDFeatureProvider::Snapshot LSEENDFeatureProvider::snapshot() const {
    std::lock_guard held(lock_);
    // Predictions overwrite the state arrays in place, so without a copy the snapshot would change
    // with the next chunk.
    return Snapshot{input_.state().copy(), melQueue_, audioQueue_, cmnMean_, cmnCount_, decoderMaskEnd_};
}

void LSEENDFeatureProvider::restore(Snapshot snapshot, bool skipState) {
    std::lock_guard held(lock_);
    // With skipState the model state stays as it is while queues, mean and mask position go back.
    if (!skipState) input_.replaceState(std::move(snapshot.state));
    melQueue_ = std::move(snapshot.melQueue);
    audioQueue_ = std::move(snapshot.audioQueue);
    cmnMean_ = std::move(snapshot.cmnMean);
    cmnCount_ = snapshot.cmnCount;
    decoderMaskEnd_ = snapshot.decoderMaskEnd;
}

void LSEENDFeatureProvider::reset() {
    std::lock_guard held(lock_);
    std::fill(cmnMean_.begin(), cmnMean_.end(), 0.0f);
    cmnCount_ = 0;
    decoderMaskEnd_ = 0;
    melQueue_.reset();
    audioQueue_.reset();
    input_.resetState();
}

}  // namespace velomir
