/*
 * Turns audio samples into log-mel features: pre-emphasis and padding, windowed frames, power
 * spectrum, mel band sums, logarithm. The constructor builds the window, filterbank, transforms
 * and work buffers once. compute and computeFlat then run computeFrames, which takes a block of
 * frames at a time through signalBlock, transformToPowers and powersToBands and writes the
 * logarithms with the strides its caller chose. Those steps hand data on through shared member
 * buffers, so their order matters and one object cannot serve two such calls at once.
 * computeNested takes a separate const path with local buffers, one frame at a time.
 */
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include "Platform/Accelerate/EightInputFFT.hpp"
#include "Platform/Accelerate/RealFFT.hpp"
#include "Platform/Accelerate/VectorOps.hpp"
#include "Velomir/Foundation/Audio/SignalConstants.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace velomir {
namespace {

// The Slaney mel scale in single precision: linear below 1 kHz, logarithmic above.
constexpr float kHzPerMel = 66.666664f;          // 200 / 3
constexpr float kMelAt1kHz = 15.000001f;         // 1000 / kHzPerMel
// Above 1 kHz, 27 mels span a factor of 6.4, so 6400 Hz lies at about 15 + 27 = 42 mel.
constexpr float kLogStep = 0.068751775f;         // ln(6.4) / 27

float hzToMel(float hz) {
    return hz < 1000 ? hz / kHzPerMel : kMelAt1kHz + std::log(hz / 1000) / kLogStep;
}

// Inverse of hzToMel, with the branch point given in mel: 7.5 mel gives 500 Hz on the linear part,
// 42 mel about 6400 Hz on the exponential one.
float melToHz(float mel) {
    return mel < kMelAt1kHz ? mel * kHzPerMel : 1000 * std::exp((mel - kMelAt1kHz) * kLogStep);
}

// Frames of a signal of `length` samples: (length - window) / hop + 1, truncating toward zero.
int frameCountOf(long long length, int window, int hop) {
    // With window 400 and hop 160, 300 samples give -100 / 160 = 0, plus 1, so one frame that runs
    // past the end; 100 samples give 0 frames. Code that reads frames must therefore limit its
    // sample count, and a result of zero or less means no frames.
    return int((length - window) / hop + 1);
}

// The band sums' vectors: eight frames of a block.
using BandSumLanes = float __attribute__((vector_size(32)));
constexpr std::size_t kBandSumLanes = sizeof(BandSumLanes) / sizeof(float);

// Every lane `value`, without an addition to zeros. Always inlined, so the vector calling
// convention (which differs with and without AVX) is never used (GCC and Clang note it otherwise).
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
[[gnu::always_inline]] inline BandSumLanes everyBandSumLane(float value) {
    const BandSumLanes first{value};
    return __builtin_shufflevector(first, first, 0, 0, 0, 0, 0, 0, 0, 0);
}

// to[i] = previous[i] factor + previous[i + 1] for i below count: the pre-emphasis, built for
// AVX2 and for the baseline (the widest the processor runs is bound at load).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void emphasiseInto(const float* previous, float factor, float* to, std::size_t count) {
    // Reads count + 1 values from previous, so the caller must have one more readable sample than
    // it asks to be written.
    for (std::size_t i = 0; i < count; ++i) to[i] = previous[i] * factor + previous[i + 1];
}

// Part `part` of `parts` of values[begin .. end) brought toward the first-level cache, ahead of
// its use (a line of sixteen floats at a time).
void prefetchPartOf(const float* values, std::size_t begin, std::size_t end, std::size_t part, std::size_t parts) {
    // Neighbouring parts share their boundary, so together they cover the range without gaps: 100
    // floats in 3 parts split at 33 and 66.
    const std::size_t count = end - begin, from = begin + count * part / parts, to = begin + count * (part + 1) / parts;
    for (std::size_t i = from; i < to; i += 16) __builtin_prefetch(values + i);
    // When the range does not start on a cache line boundary, steps of sixteen can miss the line
    // holding the last value, so that one is fetched by itself.
    if (from < to) __builtin_prefetch(values + to - 1);
}

// Needs a count of at least 1: for a multiple of 16, 101 gives 16 * (100 / 16 + 1) = 112 and 96
// stays 96, but 0 would give 16. The callers return before this when there are no frames.
int roundUpToMultiple(int count, int multiple) {
    return multiple * ((count - 1) / multiple + 1);
}

// Later arithmetic leans on these limits: hopLength and nFFT are divisors, and winLength <= nFFT
// keeps the offset that centres the window from going negative.
void requireValid(const AudioMelSpectrogram::Configuration& c) {
    if (c.sampleRate < 1 || c.nFFT < 1 || c.hopLength < 1 || c.nMels < 0 || c.winLength < 0 ||
        c.winLength > c.nFFT)
        throw std::invalid_argument(
            "AudioMelSpectrogram: needs sampleRate, nFFT and hopLength of at least 1, nMels of at "
            "least 0 and 0 <= winLength <= nFFT");
}

}  // namespace

std::vector<float> AudioMelSpectrogram::makeHannWindow(int length, bool periodic) {
    std::vector<float> window(std::size_t(std::max(length, 0)));
    // A symmetric window of one point would divide by zero; its only point is its peak.
    if (length == 1 && !periodic) return {1.0f};
    // A periodic window leaves out the closing zero: length 4 gives 0, 0.5, 1, 0.5, while a
    // symmetric window of length 5 gives 0, 0.5, 1, 0.5, 0.
    const float denominator = float(periodic ? length : length - 1);
    for (int n = 0; n < length; ++n)
        window[std::size_t(n)] = (1 - std::cos((float(n) * kTwoPiSingle) / denominator)) * 0.5f;
    return window;
}

std::vector<std::vector<float>> AudioMelSpectrogram::makeMelFilterbank(int nFFT, int nMels,
                                                                       int sampleRate, float fMin,
                                                                       float fMax, MelScale scale,
                                                                       bool normalize) {
    // A real transform of nFFT points has nFFT / 2 + 1 distinct bins, so 512 points give 257.
    const int binCount = nFFT / 2 + 1;
    std::vector<std::vector<float>> bank(std::size_t(nMels),
                                         std::vector<float>(std::size_t(binCount), 0.0f));
    // The HTK scale is worked out in double precision and narrowed at the end, the Slaney scale
    // below in single precision throughout. Changing the type or the order of operations in either
    // branch can shift the last bits of the weights.
    if (scale == MelScale::htk) {
        const auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
        const double melMin = mel(fMin), melMax = mel(fMax);
        // nMels triangles need nMels + 2 edges, evenly spaced in mel: band m rises from edge m to
        // edge m + 1 and falls to edge m + 2, so neighbouring bands overlap.
        std::vector<double> hz(std::size_t(nMels) + 2);
        for (int i = 0; i < nMels + 2; ++i)
            hz[std::size_t(i)] =
                700.0 * (std::pow(10.0, (melMin + (melMax - melMin) * double(i) / double(nMels + 1)) / 2595.0) - 1.0);
        for (int m = 0; m < nMels; ++m) {
            const double lower = hz[std::size_t(m)], centre = hz[std::size_t(m) + 1], upper = hz[std::size_t(m) + 2];
            // Scaling by 2 / width gives the triangle unit area over frequency, so a band from 100
            // to 300 Hz peaks at 0.01 instead of 1.
            const double scaleFactor = normalize ? 2.0 / (upper - lower) : 1.0;
            for (int k = 0; k < binCount; ++k) {
                const double f = double(sampleRate) * double(k) / double(nFFT);
                double weight = 0;
                if (f < lower || f > upper)
                    weight = 0;
                else if (f <= centre)
                    weight = centre > lower ? (f - lower) / (centre - lower) : 0.0;
                else
                    weight = upper > centre ? (upper - f) / (upper - centre) : 0.0;
                bank[std::size_t(m)][std::size_t(k)] = float(std::max(0.0, weight) * scaleFactor);
            }
        }
        return bank;
    }
    const float melMin = hzToMel(fMin), melMax = hzToMel(fMax);
    std::vector<float> hz(std::size_t(nMels) + 2);
    for (int i = 0; i < nMels + 2; ++i)
        hz[std::size_t(i)] = melToHz(melMin + ((melMax - melMin) * float(i)) / float(nMels + 1));
    for (int m = 0; m < nMels; ++m) {
        const float lower = hz[std::size_t(m)], centre = hz[std::size_t(m) + 1],
                    upper = hz[std::size_t(m) + 2];
        const float scaleFactor = normalize ? 2 / (upper - lower) : 1.0f;
        for (int k = 0; k < binCount; ++k) {
            const float f = (float(sampleRate) * float(k)) / float(nFFT);
            float weight = 0;
            // The bin at the centre belongs to the falling side, where its weight is the full
            // scaleFactor. Because the rising test is strict at the centre, a rising side of zero
            // width is not divided by.
            if (lower <= f && f < centre)
                weight = (scaleFactor * (f - lower)) / (centre - lower);
            else if (centre <= f && f <= upper)
                weight = (scaleFactor * (upper - f)) / (upper - centre);
            bank[std::size_t(m)][std::size_t(k)] = weight;
        }
    }
    return bank;
}

// Mirrors around the end samples without repeating them: 1 2 3 4 with pad 2 becomes 3 2 1 2 3 4 3
// 2. When the signal is too short to mirror, the left side falls back to the last sample and the
// right side to the first. An empty signal gives 2 * pad zeros.
std::vector<float> AudioMelSpectrogram::reflectPad(std::span<const float> samples, int pad) {
    const std::size_t n = samples.size(), p = std::size_t(std::max(pad, 0));
    std::vector<float> padded(n + 2 * p, 0.0f);
    if (n == 0) return padded;
    for (std::size_t k = 0; k < p; ++k) padded[k] = samples[std::min(n - 1, p - k)];
    std::copy(samples.begin(), samples.end(), padded.begin() + std::ptrdiff_t(p));
    // The index is unsigned, so n >= 2 + t is tested before subtracting; otherwise it would wrap
    // around for short signals.
    for (std::size_t t = 0; t < p; ++t)
        padded[p + n + t] = samples[n >= 2 + t ? n - 2 - t : 0];
    return padded;
}

AudioMelSpectrogram::AudioMelSpectrogram(Configuration configuration) : config_(configuration) {
    // Must come before the tables and buffers, whose sizes are computed from these values.
    requireValid(config_);
    // A value of 1 means no rounding of the frame count, and it keeps roundUpToMultiple from
    // dividing by zero.
    if (config_.padTo < 2) config_.padTo = 1;
    hannWindow_ = makeHannWindow(config_.winLength, config_.windowPeriodic);
    melFilterbank_ = makeMelFilterbank(config_.nFFT, config_.nMels, config_.sampleRate, fMin(), fMax(),
                                       config_.melScale, config_.normalizeBands);
    for (const auto& row : melFilterbank_) {
        // The flat copy holds the rows one after another, so the weights of band b start at b *
        // bins, as powersToBands expects.
        melFilterbankFlat_.insert(melFilterbankFlat_.end(), row.begin(), row.end());
        const auto nonzero = [](float weight) { return weight != 0; };
        const auto first = std::find_if(row.begin(), row.end(), nonzero);
        // The backward search stops at first, so a row of zeros gives an empty range. For 0 0 0.5
        // 1 0.5 0 the pair is (2, 5), with the end exclusive.
        const auto end = std::find_if(row.rbegin(), std::make_reverse_iterator(first), nonzero).base();
        bandBins_.emplace_back(std::size_t(first - row.begin()), std::size_t(end - row.begin()));
    }
    fft_ = accelerate::RealFFT::make(std::size_t(config_.nFFT));
    laneFFT_ = accelerate::EightInputFFT::make(std::size_t(config_.nFFT));
    // The batch transform is a fallback, made only when no eight-input transform exists for this
    // size. It too can be missing, so its use is guarded.
    if (!laneFFT_) groupFFT_ = accelerate::RealFFT::make(std::size_t(config_.nFFT), kLanes);
    static_assert(kLanes == accelerate::EightInputFFT::kInputs);
    const std::size_t bins = std::size_t(config_.nFFT / 2 + 1);
    frame_.assign(std::size_t(config_.nFFT), 0);
    powerSpec_.assign(bins, 0);
    spectrum_.assign(bins, {});
    blockFrames_.assign(kFramesPerBlock * std::size_t(config_.nFFT), 0);
    blockSpectra_.assign(kFramesPerBlock * bins, {});
    blockPowers_.assign(kFramesPerBlock * bins, 0);
    blockEnergies_.assign(kFramesPerBlock * std::size_t(config_.nMels), 0);
}

AudioMelSpectrogram::AudioMelSpectrogram() : AudioMelSpectrogram(Configuration{}) {}

AudioMelSpectrogram::~AudioMelSpectrogram() = default;

// powersToBands applies the same floor in vector form before its logarithm; a change to either
// rule must be made in both, or computeNested will disagree with the block path.
float AudioMelSpectrogram::logOf(float energy) const {
    return config_.logFloorMode == LogFloorMode::additive
               ? std::log(energy + config_.logFloor)
               : std::log(std::max(energy, config_.logFloor));
}

// One column of zeros with a frame count of 0 and a padded count of 1, so callers must look at the
// frame count to tell this from real output.
AudioMelSpectrogram::Features AudioMelSpectrogram::emptyFeatures() const {
    return {std::vector<float>(std::size_t(config_.nMels), 0.0f), 0, 1};
}

// Needs at least one sample when pre-emphasis is on, since samples[0] is read unconditionally;
// computeFlat returns earlier for empty input. The padding keeps padValue() and is not itself
// emphasised.
std::vector<float> AudioMelSpectrogram::emphasisedSignal(std::span<const float> samples, float previousSample,
                                                         int pad) const {
    std::vector<float> signal(samples.size() + 2 * std::size_t(pad), padValue());
    float* out = signal.data() + pad;
    if (config_.preemph == 0) {
        std::copy(samples.begin(), samples.end(), out);
    } else {
        const float factor = -config_.preemph;
        out[0] = previousSample * factor + samples[0];
        for (std::size_t i = 1; i < samples.size(); ++i) out[i] = samples[i - 1] * factor + samples[i];
    }
    return signal;
}

// Gives positions begin to end of the padded signal without building it whole. The result views
// either the caller's samples or blockSignal_, which the next call overwrites, so it must be used
// up before then. It can be shorter than asked, or empty, near the end of the signal.
std::span<const float> AudioMelSpectrogram::signalBlock(const PaddedSignal& signal, std::size_t begin, std::size_t end) {
    end = std::min(end, signal.length());
    if (begin >= end) return {};
    if (!signal.emphasised && signal.pad == 0) return signal.samples.subspan(begin, end - begin);
    const std::size_t count = end - begin, n = signal.samples.size(), pad = signal.pad;
    // The buffer only grows, so later blocks of the same size reuse it without allocating.
    if (blockSignal_.size() < count) blockSignal_.resize(count);
    float* const out = blockSignal_.data();
    // Positions below pad and from pad + n on are padding.
    const std::size_t firstSample = std::clamp(begin, pad, pad + n), endSample = std::clamp(end, pad, pad + n);
    std::fill(out, out + (firstSample - begin), padValue());
    std::fill(out + (endSample - begin), out + count, padValue());
    float* to = out + (firstSample - begin);
    std::size_t from = firstSample - pad;
    const std::size_t last = endSample - pad;
    const float* x = signal.samples.data();
    const float factor = signal.emphasised ? -config_.preemph : 0.0f;
    if (factor == 0) {
        std::copy(x + from, x + last, to);
    } else {
        // Sample 0 has no predecessor in this span, so it takes previousSample, which lets a
        // caller continue an earlier stretch of audio. From sample 1 on, the value before it is
        // read from the span, also across block boundaries.
        if (from == 0 && from < last) *to++ = signal.previousSample * factor + x[0], from = 1;
        if (from < last) {
            const float* previous = x + (from - 1);  // from is at least 1 here
            emphasiseInto(previous, factor, to, last - from);
        }
    }
    return {out, count};
}

void AudioMelSpectrogram::computePowerSpectrum() {
    if (!fft_) return;
    fft_->forward(frame_, spectrum_);
    accelerate::squaredMagnitudes(spectrum_, powerSpec_);
}

// Works in local buffers, leaving the block buffers alone. A short frame is filled up with zeros,
// a long one cut at nFFT, and without a transform the powers are zero.
std::vector<float> AudioMelSpectrogram::powerSpectrum(std::span<const float> frame) const {
    const std::size_t bins = std::size_t(config_.nFFT / 2 + 1);
    std::vector<float> power(bins, 0.0f);
    if (!fft_) return power;
    std::vector<float> input(std::size_t(config_.nFFT), 0.0f);
    std::copy_n(frame.begin(), std::min(frame.size(), input.size()), input.begin());
    std::vector<std::complex<float>> spectrum(bins);
    fft_->forward(input, spectrum);
    accelerate::squaredMagnitudes(spectrum, power);
    return power;
}

std::vector<float> AudioMelSpectrogram::applyFilterbank(std::span<const float> powerSpectrum) const {
    std::vector<float> energies(melFilterbank_.size(), 0.0f);
    for (std::size_t b = 0; b < melFilterbank_.size(); ++b) {
        const auto& row = melFilterbank_[b];
        const std::size_t count = std::min(row.size(), powerSpectrum.size());
        float sum = 0;
        for (std::size_t k = 0; k < count; ++k) sum += row[k] * powerSpectrum[k];
        energies[b] = sum;
    }
    return energies;
}

void AudioMelSpectrogram::windowFrames(std::span<const float> signal, int frames) {
    const auto nFFT = std::size_t(config_.nFFT);
    // Centres the window in the transform: nFFT 512 with winLength 400 puts 56 zeros on either
    // side.
    const auto winOffset = std::size_t((config_.nFFT - config_.winLength) / 2);
    const long long length = (long long)signal.size();
    for (int f = 0; f < frames; ++f) {
        const std::span<float> frame = std::span<float>(blockFrames_).subspan(std::size_t(f) * nFFT, nFFT);
        const long long start = (long long)f * config_.hopLength + (long long)winOffset;
        // Drops to 0 for a frame that starts beyond the signal. Such a frame becomes zeros, and
        // the test on n below avoids taking a subspan past the end.
        const long long count = std::clamp<long long>(length - start, 0, config_.winLength);
        const auto n = std::size_t(count);
        std::fill(frame.begin(), frame.begin() + std::ptrdiff_t(winOffset), 0.0f);
        if (n > 0)
            accelerate::multiply(signal.subspan(std::size_t(start), n), std::span<const float>(hannWindow_).first(n),
                                 frame.subspan(winOffset, n));
        // Also clears what an earlier block left behind the samples, since blockFrames_ is reused.
        std::fill(frame.begin() + std::ptrdiff_t(winOffset + n), frame.end(), 0.0f);
    }
}

// Both paths leave powers in the same interleaved layout in blockPowers_, so raisePowers and
// powersToBands need not know which one ran. The eight-input transform windows the signal itself;
// the fallback goes through windowFrames and spectraToPowers.
void AudioMelSpectrogram::transformToPowers(std::span<const float> signal, int lanes) {
    const auto nFFT = std::size_t(config_.nFFT), bins = powerSpec_.size();
    if (laneFFT_) {
        const auto winOffset = std::size_t((config_.nFFT - config_.winLength) / 2), hop = std::size_t(config_.hopLength);
        for (int group = 0; group < lanes; group += int(kLanes))
            laneFFT_->powers({signal, std::size_t(group) * hop + winOffset, hop, hannWindow_, winOffset},
                             std::span<float>(blockPowers_).subspan(std::size_t(group) * bins), kLanes);
    } else {
        windowFrames(signal, lanes);
        for (int group = 0; group < lanes; group += int(kLanes)) {
            // Without a transform the spectra stay zero.
            if (groupFFT_)
                groupFFT_->forward(std::span<const float>(blockFrames_).subspan(std::size_t(group) * nFFT, kLanes * nFFT),
                                   std::span(blockSpectra_).subspan(std::size_t(group) * bins, kLanes * bins));
        }
        spectraToPowers(lanes);
    }
    raisePowers();
}

void AudioMelSpectrogram::spectraToPowers(int lanes) {
    const std::size_t bins = powerSpec_.size();
    // |X_k|^2 of frame g kLanes + j at blockPowers_[(g bins + k) kLanes + j]: kLanes frames at a
    // time, each bin's kLanes values side by side.
    for (int group = 0; group < lanes; group += kLanes) {
        const std::complex<float>* spectra = blockSpectra_.data() + std::size_t(group) * bins;
        float* powers = blockPowers_.data() + std::size_t(group) * bins;
        for (std::size_t k = 0; k < bins; ++k)
            for (std::size_t j = 0; j < kLanes; ++j) {
                // With 257 bins, bin 3 of frame 9 (group 1, lane 1) lands at (257 + 3) * 8 + 1 =
                // 2081.
                const std::complex<float> z = spectra[j * bins + k];
                powers[k * kLanes + j] = z.real() * z.real() + z.imag() * z.imag();
            }
    }
}

// The input is already |X|^2, so an exponent of 2 needs no work, 1 takes the root and others use
// half the exponent: for magPower 3, a power of 4 becomes 4^1.5 = 8. It runs over the whole
// buffer, including lanes a short block did not fill.
void AudioMelSpectrogram::raisePowers() {
    const auto used = std::span<float>(blockPowers_);
    if (config_.magPower == 1.0f)
        for (float& power : used) power = std::sqrt(power);
    else if (config_.magPower != 2.0f)
        for (float& power : used) power = std::pow(power, config_.magPower * 0.5f);
}

// Built for AVX2 with FMA and for the baseline; the widest the processor runs is bound at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void AudioMelSpectrogram::powersToBands() {
    const std::size_t bins = powerSpec_.size(), bands = std::size_t(config_.nMels);
    const bool additive = config_.logFloorMode == LogFloorMode::additive;
    const BandSumLanes floor = everyBandSumLane(config_.logFloor);
    static_assert(kBandSumLanes == kLanes, "a band sum's vector holds one transform's frames");
    constexpr std::size_t vectors = kFramesPerBlock / kBandSumLanes;
    for (std::size_t b = 0; b < bands; ++b) {
        // Each band adds its bins in order, as the whole filterbank row would (the others weigh
        // zero), the block's frames side by side in registers.
        const float* weights = melFilterbankFlat_.data() + b * bins;
        BandSumLanes sums[vectors] = {};
        for (std::size_t k = bandBins_[b].first; k < bandBins_[b].second; ++k) {
            const BandSumLanes weight = everyBandSumLane(weights[k]);
            const float* powers = blockPowers_.data() + k * kLanes;
            for (std::size_t v = 0; v < vectors; ++v) {
                BandSumLanes power;
                // Group v lies bins * kLanes floats further on. Copying with memcpy loads the
                // vector without requiring the buffer to be aligned for it.
                std::memcpy(&power, powers + v * bins * kLanes, sizeof power);
                sums[v] += weight * power;
            }
        }
        float* energies = blockEnergies_.data() + b * kFramesPerBlock;
        for (std::size_t v = 0; v < vectors; ++v) {
            // The floor goes in before the logarithm, so with a positive floor a silent band gives
            // log(logFloor) rather than minus infinity.
            const BandSumLanes floored = additive ? sums[v] + floor : (sums[v] < floor ? floor : sums[v]);
            std::memcpy(energies + v * kBandSumLanes, &floored, sizeof floored);
        }
    }
}

// Frame t of band b is written to out[t * frameStride + b * bandStride]. Only frameCount frames
// are written, so the columns added by padTo keep the zeros they were created with.
void AudioMelSpectrogram::computeFrames(const PaddedSignal& signal, int frameCount, std::span<float> out,
                                        std::size_t frameStride, std::size_t bandStride) {
    const auto bands = std::size_t(config_.nMels), hop = std::size_t(config_.hopLength);
    for (int first = 0; first < frameCount; first += kFramesPerBlock) {
        // The last block may be short: 13 frames still run as 16 lanes, and only 13 are copied
        // out.
        const int frames = std::min(kFramesPerBlock, frameCount - first);
        // Whole groups of kLanes frames go through the transform; those past the last are
        // zeros, their results unread.
        const int lanes = int(kLanes) * ((frames + int(kLanes) - 1) / int(kLanes));
        const std::size_t begin = std::size_t(first) * hop;
        // The last lane starts lanes - 1 hops in and needs nFFT samples: with 8 lanes, hop 160 and
        // nFFT 512 that is 7 * 160 + 512 = 1632.
        transformToPowers(signalBlock(signal, begin, begin + std::size_t(lanes - 1) * hop + std::size_t(config_.nFFT)), lanes);
        powersToBands();
        // The next block's samples are fetched while this block's logarithms are taken (a part
        // per band in mel-major order), so its pre-emphasis does not wait on memory.
        const std::size_t nextBegin = std::size_t(first + kFramesPerBlock) * hop;
        const std::size_t n = signal.samples.size(), pad = signal.pad;
        const std::size_t nextEnd = nextBegin + std::size_t(kFramesPerBlock - 1) * hop + std::size_t(config_.nFFT);
        // Turns padded positions into sample indices. After the last block both bounds meet at the
        // end, and nothing is fetched.
        const std::size_t firstSample = std::clamp(nextBegin, pad, pad + n) - pad, endSample = std::clamp(nextEnd, pad, pad + n) - pad;
        // A band's frames lie along a row of mel-major output: their logarithms go straight
        // there. Frame-major output takes each frame's bands across the block.
        if (frameStride < bandStride) {
            for (std::size_t b = 0; b < bands; ++b) {
                // Limited to the frames in use, because the output beyond them belongs to padding
                // or to the next band.
                accelerate::naturalLog(std::span<const float>(blockEnergies_).subspan(b * kFramesPerBlock, std::size_t(frames)),
                                       out.subspan(std::size_t(first) * frameStride + b * bandStride, std::size_t(frames)));
                prefetchPartOf(signal.samples.data(), firstSample, endSample, b, bands);
            }
        } else {
            // Taken in place over the whole block; the values of unused lanes are left behind by
            // the copy below.
            accelerate::naturalLog(blockEnergies_, blockEnergies_);
            prefetchPartOf(signal.samples.data(), firstSample, endSample, 0, 1);
            // Sixteen bands at a time, so the rows read stay in the first-level cache.
            constexpr std::size_t bandsPerPass = 16;
            for (std::size_t firstBand = 0; firstBand < bands; firstBand += bandsPerPass) {
                const std::size_t endBand = std::min(bands, firstBand + bandsPerPass);
                for (int f = 0; f < frames; ++f)
                    for (std::size_t b = firstBand; b < endBand; ++b)
                        out[std::size_t(first + f) * frameStride + b * bandStride] = blockEnergies_[b * kFramesPerBlock + std::size_t(f)];
            }
        }
    }
}

// Returns mel-major values, band b of frame t at b * padded + t. For 16000 samples, nFFT 512,
// winLength 400 and hop 160 the count is (16000 + 512 - 400) / 160 + 1 = 101, stored as 112
// columns when padTo is 16. A given frameCount replaces the computed one.
AudioMelSpectrogram::Features AudioMelSpectrogram::compute(std::span<const float> samples,
                                                           float previousSample,
                                                           std::optional<int> frameCount) {
    if (samples.empty()) return emptyFeatures();
    const int pad = config_.nFFT / 2;
    const int frames = frameCount.value_or(
        frameCountOf((long long)samples.size() + 2 * pad, config_.winLength, config_.hopLength));
    if (frames <= 0) return emptyFeatures();
    const int padded = roundUpToMultiple(frames, config_.padTo);
    Features features{std::vector<float>(std::size_t(config_.nMels) * std::size_t(padded), 0.0f),
                      frames, padded};
    computeFrames({samples, previousSample, std::size_t(pad)}, frames, features.values, 1, std::size_t(padded));
    return features;
}

AudioMelSpectrogram::Features AudioMelSpectrogram::computeFlat(std::span<const float> samples,
                                                               float previousSample,
                                                               PaddingMode paddingMode,
                                                               std::optional<int> frameCount) {
    // Input that is already padded gets no further padding, and its count is based on nFFT instead
    // of winLength: 16000 samples with nFFT 512 and hop 160 give 97 frames.
    const bool centred = paddingMode != PaddingMode::prePadded;
    const long long n = (long long)samples.size();
    const int computed = centred
        ? frameCountOf(n + 2 * (config_.nFFT / 2), config_.winLength, config_.hopLength)
        : std::max(0, frameCountOf(n, config_.nFFT, config_.hopLength));
    const int frames = frameCount.value_or(computed);
    if (frames <= 0 || n == 0) return emptyFeatures();
    const int padded = roundUpToMultiple(frames, config_.padTo);
    const int pad = centred ? config_.nFFT / 2 : 0;
    // Reflection mirrors the pre-emphasised samples, so that signal is made whole first.
    const auto reflected = paddingMode == PaddingMode::reflect
                               ? reflectPad(emphasisedSignal(samples, previousSample, 0), pad)
                               : std::vector<float>();
    // The signal views reflected, which must stay alive until computeFrames returns. Its
    // pre-emphasis is already done, so the flag is false to keep it from being applied twice.
    const PaddedSignal signal = paddingMode == PaddingMode::reflect
                                    ? PaddedSignal{reflected, 0, 0, false}
                                    : PaddedSignal{samples, previousSample, std::size_t(pad)};
    Features features{std::vector<float>(std::size_t(config_.nMels) * std::size_t(padded), 0.0f),
                      frames, padded};
    // These strides make the output frame-major: frame t occupies nMels consecutive values from t
    // * nMels.
    computeFrames(signal, frames, features.values, std::size_t(config_.nMels), 1);
    return features;
}

// Differs from the block path in more than layout: no pre-emphasis, no padding at the ends, no
// magPower, and the window starts at index 0 of the frame instead of being centred. The result is
// indexed [0][band][frame].
AudioMelSpectrogram::NestedFeatures AudioMelSpectrogram::computeNested(
    std::span<const float> samples) const {
    const long long n = (long long)samples.size();
    const int frames = frameCountOf(n, config_.winLength, config_.hopLength);
    if (frames <= 0) return {};
    NestedFeatures result;
    result.frameCount = frames;
    result.values.assign(1, std::vector<std::vector<float>>(
                                std::size_t(config_.nMels), std::vector<float>(std::size_t(frames))));
    std::vector<float> frame(std::size_t(config_.nFFT));
    for (int t = 0; t < frames; ++t) {
        std::fill(frame.begin(), frame.end(), 0.0f);
        const long long start = (long long)t * config_.hopLength;
        // The last frame can reach past the samples, as frameCountOf allows; the rest of it stays
        // at the zeros filled in above.
        const long long count = std::min<long long>(n - start, config_.winLength);
        for (long long j = 0; j < count; ++j)
            frame[std::size_t(j)] = samples[std::size_t(start + j)] * hannWindow_[std::size_t(j)];
        const auto energies = applyFilterbank(powerSpectrum(frame));
        for (std::size_t b = 0; b < energies.size(); ++b)
            result.values[0][b][std::size_t(t)] = logOf(energies[b]);
    }
    return result;
}

}  // namespace velomir
