/*
 * Turns audio into log-mel frames and cuts them into model chunks. In the streaming path append()
 * only stores samples; nextChunk() first computes the frames that have become possible, then
 * copies out one chunk and drops the frames no later chunk needs. Positions are absolute counts
 * from the start of the stream, and audioStart_ and melCacheStart_ say which position the first
 * retained element of each buffer has. The feature loader applies the same cutting rule to a
 * finished sequence.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Frontend.hpp"

#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <algorithm>
#include <cstddef>

namespace velomir {
namespace {

// In samples at 16 kHz: the hop, half of the 512-point transform, and the window.
constexpr std::int64_t kHop = 160, kHalf = 256, kWindow = 400;

// Frames first … first + count − 1 of `source` (frame-major), zero-padded to `capacity` frames.
std::vector<float> framesPadded(std::span<const float> source, std::size_t width, std::size_t first, std::size_t count,
                                std::size_t capacity) {
    std::vector<float> features(capacity * width, 0.0f);
    // The caller must make sure that the source holds first + count frames, because subspan does
    // not check.
    const auto taken = source.subspan(first * width, std::min(count, capacity) * width);
    std::copy(taken.begin(), taken.end(), features.begin());
    return features;
}

}  // namespace

std::unique_ptr<AudioMelSpectrogram> makeNemotron3MelSpectrogram(float preemph) {
    AudioMelSpectrogram::Configuration configuration;
    configuration.sampleRate = 16000;
    configuration.nFFT = 512;
    configuration.hopLength = int(kHop);
    configuration.winLength = int(kWindow);
    configuration.nMels = 128;
    configuration.fMin = 0;
    configuration.fMax = 8000;
    configuration.preemph = preemph;
    configuration.logFloor = 5.9604645e-08f;
    configuration.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    configuration.windowPeriodic = false;
    configuration.padTo = 1;
    return std::make_unique<AudioMelSpectrogram>(configuration);
}

// The spectrogram gets no pre-emphasis of its own: computeNewMelFrames() applies it, because the
// first sample of a stretch needs the one before it.
Nemotron3StreamingFrontend::Nemotron3StreamingFrontend(Nemotron3Config config)
    : config_(std::move(config)), mel_(makeNemotron3MelSpectrogram(0)) {}
// Defaulted here, not in the header, because unique_ptr needs the complete AudioMelSpectrogram
// type to delete it.
Nemotron3StreamingFrontend::~Nemotron3StreamingFrontend() = default;
Nemotron3StreamingFrontend::Nemotron3StreamingFrontend(Nemotron3StreamingFrontend&&) noexcept = default;
Nemotron3StreamingFrontend& Nemotron3StreamingFrontend::operator=(Nemotron3StreamingFrontend&&) noexcept = default;

void Nemotron3StreamingFrontend::append(std::span<const float> samples) {
    audio_.insert(audio_.end(), samples.begin(), samples.end());
    samplesReceived_ += std::int64_t(samples.size());
}

void Nemotron3StreamingFrontend::reset() {
    audio_.clear();
    melCache_.clear();
    audioStart_ = samplesReceived_ = melCacheStart_ = melFramesComputed_ = nextCoreMel_ = 0;
}

std::size_t Nemotron3StreamingFrontend::retainedMelFrames() const noexcept {
    return melCache_.size() / std::size_t(config_.melFeatures);
}

void Nemotron3StreamingFrontend::computeNewMelFrames(bool final) {
    const std::int64_t N = samplesReceived_;
    std::int64_t target = 0;
    // Frame j reads samples 160 j - 256 up to 160 j + 256, so before the end it must wait for its
    // right half; at the end zeros stand in for it. For 16,000 samples that is 99 frames, or 101
    // when final. Frames made with the zero tail are not recomputed, so reset() must come before
    // new audio.
    if (final) target = N >= 1 ? (N + 2 * kHalf - kWindow) / kHop + 1 : 0;
    else target = N >= kHalf ? (N - kHalf) / kHop + 1 : 0;
    const std::int64_t computed = melFramesComputed_;
    if (computed >= target) return;

    // The stretch of the centre-padded stream these frames read, pre-emphasised across pieces.
    const std::int64_t from = kHop * computed - kHalf, to = kHalf + kHop * (target - 1);
    // Positions before the stream's start or past its end stay zero, which is the centre padding.
    std::vector<float> segment(std::size_t(to - from), 0.0f);
    for (std::int64_t t = std::max<std::int64_t>(from, 0); t < std::min(N, to); ++t) {
        const float previous = t == 0 ? 0.0f : audio_[std::size_t(t - 1 - audioStart_)];
        segment[std::size_t(t - from)] = audio_[std::size_t(t - audioStart_)] - preemph * previous;
    }
    const auto features =
        mel_->computeFlat(segment, 0, AudioMelSpectrogram::PaddingMode::prePadded, int(target - computed));
    const std::size_t values = std::size_t(target - computed) * std::size_t(config_.melFeatures);
    melCache_.insert(melCache_.end(), features.values.begin(), features.values.begin() + std::ptrdiff_t(values));
    melFramesComputed_ = target;

    // One sample before the next stretch stays for the pre-emphasis.
    const std::int64_t keep = std::min(N, std::max<std::int64_t>(kHop * target - kHalf - 1, 0));
    // With 99 frames computed the next stretch starts at 99 x 160 - 256 = 15584, so samples from
    // 15583 on are kept.
    if (audioStart_ < keep) {
        audio_.erase(audio_.begin(), audio_.begin() + std::ptrdiff_t(keep - audioStart_));
        audioStart_ = keep;
    }
}

std::optional<Nemotron3Chunk> Nemotron3StreamingFrontend::nextChunk(bool final) {
    computeNewMelFrames(final);
    const std::int64_t sub = config_.subsamplingFactor;
    const std::int64_t lc = sub * config_.chunkLeftContext, rc = sub * config_.chunkRightContext, core = sub * config_.chunkLen;
    const std::int64_t h = melFramesComputed_, s = nextCoreMel_, m = s + core;
    // Before the end a full core and its full right context are required; when final, one
    // uncomputed-core frame is enough. With a core of 72 and a right context of 32 the first chunk
    // appears at 104 frames.
    if (final ? s >= h : h < m + rc) return std::nullopt;
    const std::int64_t coreEnd = std::min(m, h);
    Nemotron3Chunk chunk;
    chunk.rightContext = int(std::min(h - coreEnd, rc));
    chunk.leftContext = int(std::min(s, lc));
    chunk.coreStart = s;
    const std::int64_t start = s - chunk.leftContext;
    chunk.length = int(coreEnd + chunk.rightContext - start);
    const std::size_t width = std::size_t(config_.melFeatures);
    chunk.features = framesPadded(melCache_, width, std::size_t(start - melCacheStart_), std::size_t(chunk.length),
                                  std::size_t(config_.chunkMelFrames()));
    // Only the core is consumed. The right context stays in the cache and is handed out again as
    // the next core, along with up to lc frames before it. The features were copied above, so
    // erasing is safe for the chunk.
    nextCoreMel_ = coreEnd;
    const std::int64_t firstNeeded = std::max(coreEnd - lc, melCacheStart_);
    melCache_.erase(melCache_.begin(), melCache_.begin() + std::ptrdiff_t(std::size_t(firstNeeded - melCacheStart_) * width));
    melCacheStart_ = firstNeeded;
    return chunk;
}

// The span is not copied, so the features must outlive the loader. featLength is limited to the
// whole frames the span holds.
Nemotron3FeatureLoader::Nemotron3FeatureLoader(const Nemotron3Config& config, std::span<const float> features,
                                               int featLength, int featSeqLength)
    : lcMel_(config.chunkLeftContext * config.subsamplingFactor), rcMel_(config.chunkRightContext * config.subsamplingFactor),
      coreMel_(config.chunkLen * config.subsamplingFactor), melFeatures_(config.melFeatures),
      capacityMel_(config.chunkMelFrames()), featSeq_(features),
      featLength_(std::min<int>(featLength, int(features.size() / std::size_t(config.melFeatures)))),
      featSeqLength_(featSeqLength) {}

std::optional<Nemotron3Chunk> Nemotron3FeatureLoader::next() {
    const int a = startFeat_;
    if (a >= featLength_) return std::nullopt;
    const int coreEnd = std::min(featLength_, a + coreMel_);
    Nemotron3Chunk chunk;
    chunk.leftContext = std::min(a, lcMel_);
    chunk.rightContext = std::min(featLength_ - coreEnd, rcMel_);
    chunk.coreStart = a;
    const int start = a - chunk.leftContext, end = coreEnd + chunk.rightContext;
    chunk.features = framesPadded(featSeq_, std::size_t(melFeatures_), std::size_t(start), std::size_t(end - start),
                                  std::size_t(capacityMel_));
    // The second bound is featSeqLength_ minus the chunk's first frame, so a shorter sequence
    // length lowers the reported length, never below 0, while the copied features stay as they
    // are.
    chunk.length = std::max(0, std::min(end - start, featSeqLength_ - a + chunk.leftContext));
    startFeat_ = coreEnd;
    return chunk;
}

}  // namespace velomir
