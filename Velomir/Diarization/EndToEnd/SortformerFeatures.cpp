/*
 * Turns audio samples into log-mel frames and cuts the overlapping windows that the model reads.
 * In the stream, appendAudio queues samples, emitAvailableFrames works out how many frames are
 * complete, computeFrames moves them into the feature buffer, and nextChunk takes windows from its
 * front. flush closes the input, and samples after it are dropped until reset. The loader computes
 * its frames once in the constructor and then slides over them, using the same mel configuration
 * as the stream.
 */
#include "Velomir/Diarization/EndToEnd/SortformerFeatures.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velomir {

AudioMelSpectrogram::Configuration sortformerMelConfiguration(const SortformerConfig& config) {
    AudioMelSpectrogram::Configuration mel;
    mel.sampleRate = config.sampleRate;
    mel.nMels = config.melFeatures;
    mel.nFFT = 512;
    mel.hopLength = config.melStride;
    mel.winLength = config.melWindow;
    mel.preemph = 0.97f;
    mel.logFloor = 5.9604645e-08f;
    mel.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    mel.windowPeriodic = false;
    mel.padTo = 1;
    return mel;
}

// melFeatures_ is kept at 1 or more because bufferedFrames divides by it.
SortformerFeatureStream::SortformerFeatureStream(const SortformerConfig& config)
    : config_(config), logger_("SortformerDiarizerPipeline"), mel_(sortformerMelConfiguration(config)),
      melFeatures_(std::max(config.melFeatures, 1)) {
    reset();
}

void SortformerFeatureStream::reset() {
    featureBuffer_.clear();
    startFeat_ = 0;
    lastAudioSample_ = 0;
    melFramesEmitted_ = 0;
    melInputExhausted_ = false;
    warnedDroppedAudio_ = false;
    realSamplesReceived_ = 0;
    // Clearing first makes resize write zeros throughout instead of keeping old samples. The half
    // FFT of silence centres frame 0 on the first real sample and is not counted in
    // realSamplesReceived_.
    audioBuffer_.clear();
    audioBuffer_.resize(std::size_t(mel_.nFFT() / 2), 0.0f);
}

// One full window plus one more chunk: with 48 chunk, 8 left and 56 right mel frames, 112 + 48 =
// 160 frames.
void SortformerFeatureStream::reserve() {
    const int s = config_.subsamplingFactor;
    const std::size_t frames =
        std::size_t((config_.chunkLen + config_.chunkLeftContext + config_.chunkRightContext) * s + config_.chunkLen * s);
    featureBuffer_.reserve(frames * std::size_t(melFeatures_));
}

void SortformerFeatureStream::warnDroppedAudio() {
    if (warnedDroppedAudio_) return;
    warnedDroppedAudio_ = true;
    logger_.warning("Audio added after finalizeSession is ignored; call reset() to start a new session");
}

void SortformerFeatureStream::appendAudio(std::span<const float> samples) {
    if (melInputExhausted_) {
        warnDroppedAudio();
        return;
    }
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    realSamplesReceived_ += std::int64_t(samples.size());
    emitAvailableFrames();
}

void SortformerFeatureStream::emitAvailableFrames() {
    if (melInputExhausted_) return;
    const std::int64_t halfWindow = mel_.winLength() / 2;
    // Needed because integer division truncates toward zero: with 100 samples and a half window of
    // 200, the formula below would give 0 + 1 and emit a frame too early.
    if (realSamplesReceived_ < halfWindow) return;
    // Frame k is centred on sample k * hop and complete half a window later. With a window of 400
    // and a hop of 160, 16679 samples complete 102 + 1 = 103 frames, and one more sample completes
    // the 104th.
    const std::int64_t count = (realSamplesReceived_ - halfWindow) / mel_.hopLength() + 1 - melFramesEmitted_;
    if (count >= 1) computeFrames(count);
}

void SortformerFeatureStream::computeFrames(std::int64_t count) {
    const auto features = mel_.computeFlat(audioBuffer_, lastAudioSample_, AudioMelSpectrogram::PaddingMode::prePadded,
                                           int(count));
    featureBuffer_.insert(featureBuffer_.end(), features.values.begin(),
                          features.values.begin() + std::ptrdiff_t(std::min<std::size_t>(
                                                        features.values.size(), std::size_t(count) * std::size_t(melFeatures_))));
    // Only one hop per frame is consumed; the rest stays queued because the windows of later
    // frames overlap it.
    const std::size_t consumed = std::min(audioBuffer_.size(), std::size_t(count) * std::size_t(mel_.hopLength()));
    // Must be read before the erase: it is the sample just ahead of the remaining buffer, which
    // the next call needs for pre-emphasis across the seam.
    if (consumed > 0) lastAudioSample_ = audioBuffer_[consumed - 1];
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + std::ptrdiff_t(consumed));
    melFramesEmitted_ += count;
}

void SortformerFeatureStream::flush() {
    if (melInputExhausted_) return;
    melInputExhausted_ = true;
    if (realSamplesReceived_ == 0) return;
    // For 16000 samples, FFT 512, window 400 and hop 160 the total is 16112 / 160 + 1 = 101;
    // streaming has emitted 99 of them, so 2 are left.
    const std::int64_t total = (realSamplesReceived_ + mel_.nFFT() - mel_.winLength()) / mel_.hopLength() + 1;
    const std::int64_t count = total - melFramesEmitted_;
    if (count <= 0) return;
    const float p = mel_.configuration().preemph;
    const std::size_t half = std::size_t(mel_.nFFT() / 2);
    // Plain zeros here would leave a step of -p times the last real sample after pre-emphasis.
    if (p != 0 && !audioBuffer_.empty()) {
        // Each padding sample p times the one before: silent after pre-emphasis.
        float value = audioBuffer_.back();
        for (std::size_t i = 0; i < half; ++i) {
            value *= p;
            audioBuffer_.push_back(value);
        }
    } else {
        audioBuffer_.insert(audioBuffer_.end(), half, 0.0f);
    }
    computeFrames(count);
}

std::optional<SortformerWindow> SortformerFeatureStream::nextChunk() {
    const std::int64_t s = config_.subsamplingFactor;
    const std::int64_t chunk = config_.chunkLen * s, left = config_.chunkLeftContext * s, right = config_.chunkRightContext * s;
    const std::int64_t available = bufferedFrames();
    const std::int64_t end = std::min(available, startFeat_ + chunk);
    // With a right context above zero, a chunk cut short by the available frames fails the second
    // test, so partial chunks never leave. From start 0, 103 frames give nothing, since 48 + 56 =
    // 104.
    if (startFeat_ >= end || available < end + right) return std::nullopt;
    const std::int64_t leftUsed = std::min(startFeat_, left);
    const std::int64_t first = startFeat_ - leftUsed;
    SortformerWindow window;
    window.melFrames = int(end + right - first);
    window.features.assign(featureBuffer_.begin() + std::ptrdiff_t(first * melFeatures_),
                           featureBuffer_.begin() + std::ptrdiff_t((end + right) * melFeatures_));
    startFeat_ = end;
    // Keeps just the left context of the next chunk. After the first window, end 48 and left 8
    // drop 40 frames, so startFeat_ moves from 48 to 8 and still points at the same frame.
    const std::int64_t drop = end - left;
    if (drop >= 1) {
        featureBuffer_.erase(featureBuffer_.begin(), featureBuffer_.begin() + std::ptrdiff_t(drop * melFeatures_));
        startFeat_ -= drop;
    }
    return window;
}

SortformerFeatureLoader::SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio) {
    const int s = config.subsamplingFactor;
    lc = config.chunkLeftContext * s;
    rc = config.chunkRightContext * s;
    chunkLen = config.chunkLen * s;
    melFeatures = config.melFeatures;
    AudioMelSpectrogram mel(sortformerMelConfiguration(config));
    auto features = mel.computeFlat(audio, 0, AudioMelSpectrogram::PaddingMode::center);
    featSeq = std::move(features.values);
    featLength = features.frameCount;
    featSeqLength = features.paddedFrameCount;
    // Whole chunks that have their right context: 101 frames give (101 - 56) / 48 = 0. The clamp
    // covers recordings shorter than the right context.
    numChunks = chunkLen > 0 ? std::max(0, (featLength - rc) / chunkLen) : 0;
}

std::optional<SortformerLoadedWindow> SortformerFeatureLoader::fetchNextChunk() {
    const int end = std::min(featLength, startFeat + chunkLen);
    // Set even when no window follows, so after the last call it shows where the search stopped.
    endFeat = end;
    if (startFeat >= end || end + rc > featLength) return std::nullopt;
    const int left = std::min(lc, startFeat);
    const int first = startFeat - left;
    SortformerLoadedWindow window;
    window.features.assign(featSeq.begin() + std::ptrdiff_t(first) * melFeatures,
                           featSeq.begin() + std::ptrdiff_t(end + rc) * melFeatures);
    // startFeat - left is first, so the second bound is the number of padded frames from first
    // onward.
    window.melFrames = std::max(0, std::min(end + rc - first, featSeqLength - startFeat + left));
    window.leftContext = left;
    window.rightContext = rc;
    startFeat = end;
    return window;
}

}  // namespace velomir
