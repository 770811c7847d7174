#pragma once
// Log-mel features of audio samples, the input of the streaming recognizers, the end-of-utterance
// recognizer, the end-to-end diarizers and the synthesizers' voice prompts. One object per
// configuration: it precomputes its Hann window, mel filterbank (Slaney or HTK scale, area
// normalized or not) and DFT, and keeps scratch arrays (per frame, and per block of frames), so
// compute and computeFlat serve one caller at a time; computeNested touches only fresh arrays.
// A power-of-two DFT runs in single precision, eight frames at once (accelerate::EightInputFFT);
// other lengths in double precision (accelerate::RealFFT).
#include <complex>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <vector>

namespace accelerate {
class EightInputFFT;
class RealFFT;
}

namespace velomir {

class AudioMelSpectrogram {
public:
    enum class LogFloorMode : int {
        additive = 0,  // ln(energy + floor)
        clamped = 1,   // ln(max(energy, floor))
    };
    enum class PaddingMode {
        center,     // nFFT / 2 zeros are added on both sides
        prePadded,  // the caller has padded; nothing is added
        reflect,    // nFFT / 2 samples on both sides mirror the signal, its edge sample not repeated
    };
    enum class MelScale {
        slaney,  // linear below 1 kHz, logarithmic above
        htk,     // 2595 log10(1 + f / 700)
    };

    struct Configuration {
        int sampleRate = 16000;
        int nMels = 128;
        int nFFT = 512;
        int hopLength = 160;
        int winLength = 400;  // at most nFFT
        float preemph = 0.97f;
        float logFloor = 5.9604645e-08f;  // 2^-24
        LogFloorMode logFloorMode = LogFloorMode::additive;
        bool windowPeriodic = false;
        int padTo = 1;  // frame counts are rounded up to a multiple of this; below 2 means 1
        float magPower = 2.0f;  // bands sum |X_k|^magPower: 2 the power spectrum, 1 the magnitudes
        float fMin = 0.0f;      // the filterbank's lowest frequency, Hz
        float fMax = 0.0f;      // its highest; 0 or below: half the sample rate
        MelScale melScale = MelScale::slaney;
        bool normalizeBands = true;  // each triangle scaled to unit area (2 / its width in Hz)
    };

    struct Features {
        std::vector<float> values;
        int frameCount = 0;
        int paddedFrameCount = 1;
    };
    struct NestedFeatures {
        std::vector<std::vector<std::vector<float>>> values;  // 1 x nMels x frames
        int frameCount = 0;
    };

    // Throws std::invalid_argument for a configuration no frame can be computed with (a
    // sample rate, DFT length or hop below 1, a window longer than the DFT, negative band count).
    AudioMelSpectrogram();
    explicit AudioMelSpectrogram(Configuration configuration);
    ~AudioMelSpectrogram();
    AudioMelSpectrogram(const AudioMelSpectrogram&) = delete;
    AudioMelSpectrogram& operator=(const AudioMelSpectrogram&) = delete;

    // Centre-padded, pre-emphasised features in mel-major order: values[band * padded + frame].
    // `previousSample` is the last sample of the previous chunk (0 for the first). `frameCount`
    // replaces the computed count (N + 2 (nFFT / 2) - winLength) / hop + 1; frames reaching past
    // the padded signal read zeros there.
    Features compute(std::span<const float> samples, float previousSample = 0,
                     std::optional<int> frameCount = std::nullopt);

    // Frame-major features: values[frame * nMels + band]. `frameCount` replaces the computed
    // count; frames past the end of the signal come out as the log of the floor. Reflection
    // frames like centring; an input shorter than the reflection repeats its outermost sample.
    Features computeFlat(std::span<const float> samples, float previousSample = 0,
                         PaddingMode paddingMode = PaddingMode::center,
                         std::optional<int> frameCount = std::nullopt);

    // No padding, no pre-emphasis; values[0][band][frame].
    NestedFeatures computeNested(std::span<const float> samples) const;

    // The power spectrum of the scratch frame into powerSpec().
    void computePowerSpectrum();
    // The power spectrum of the first nFFT values of `frame` (zero-padded when shorter).
    std::vector<float> powerSpectrum(std::span<const float> frame) const;
    // The nMels band energies of a power spectrum (over the shorter of it and a filterbank row).
    std::vector<float> applyFilterbank(std::span<const float> powerSpectrum) const;

    static std::vector<float> makeHannWindow(int length, bool periodic);
    // nMels rows of nFFT / 2 + 1 weights: triangles between points equally spaced on the mel
    // scale, each scaled to unit area when `normalize`. The Slaney scale is computed in single
    // precision, the HTK scale in double precision.
    static std::vector<std::vector<float>> makeMelFilterbank(int nFFT, int nMels, int sampleRate,
                                                             float fMin, float fMax,
                                                             MelScale scale = MelScale::slaney,
                                                             bool normalize = true);
    // The signal with `pad` samples on each side mirroring it without repeating the edge sample:
    // left k = pad .. 1 takes sample min(k, n - 1), right t = 0 .. pad - 1 sample max(n - 2 - t, 0).
    // An empty signal gives 2 pad zeros.
    static std::vector<float> reflectPad(std::span<const float> samples, int pad);

    const Configuration& configuration() const noexcept { return config_; }
    int nFFT() const noexcept { return config_.nFFT; }
    int hopLength() const noexcept { return config_.hopLength; }
    int winLength() const noexcept { return config_.winLength; }
    float fMin() const noexcept { return config_.fMin; }
    float fMax() const noexcept { return config_.fMax > 0 ? config_.fMax : float(config_.sampleRate) * 0.5f; }
    // The value of the samples added by centre padding.
    float padValue() const noexcept { return 0; }
    const std::vector<float>& hannWindow() const noexcept { return hannWindow_; }
    const std::vector<std::vector<float>>& melFilterbank() const noexcept { return melFilterbank_; }
    bool hasFFTSetup() const noexcept { return fft_ != nullptr; }
    // Scratch arrays: the windowed frame of nFFT samples and its nFFT / 2 + 1 power bins.
    std::span<float> frame() noexcept { return frame_; }
    std::span<const float> powerSpec() const noexcept { return powerSpec_; }

private:
    // The signal the frames read: `samples` between `pad` padding values on each side,
    // pre-emphasised on the way (x_i - preemph x_(i-1), x_(-1) = previousSample) unless
    // `emphasised` is false. Its positions are produced a block of frames at a time, so the
    // whole padded signal is never written out.
    struct PaddedSignal {
        std::span<const float> samples;
        float previousSample = 0;
        std::size_t pad = 0;
        bool emphasised = true;
        std::size_t length() const noexcept { return samples.size() + 2 * pad; }
    };
    // Positions begin .. min(end, length) - 1 of `signal` into blockSignal_, as one span.
    std::span<const float> signalBlock(const PaddedSignal& signal, std::size_t begin, std::size_t end);
    // The samples pre-emphasised between `pad` padding values on each side, whole.
    std::vector<float> emphasisedSignal(std::span<const float> samples, float previousSample, int pad) const;
    // Runs frames 0 .. frameCount - 1 over `signal` and stores band b of frame t at
    // out[t * frameStride + b * bandStride], kFramesPerBlock frames at a time: the block's
    // stretch of the signal, kLanes frames through each batched transform, its powers bin by bin
    // with its frames side by side, so each band sums the bins its triangle covers for the block's
    // frames at once, and one vectorized logarithm per band.
    void computeFrames(const PaddedSignal& signal, int frameCount, std::span<float> out,
                       std::size_t frameStride, std::size_t bandStride);
    // The first `frames` frames of `block` (frame f starting at f * hop), windowed and
    // zero-padded, into blockFrames_.
    void windowFrames(std::span<const float> block, int frames);
    // Those frames' powers |X_k|^2, `lanes` of them: frame g kLanes + j at
    // blockPowers_[(g (nFFT / 2 + 1) + k) kLanes + j], each transform's powers one stretch.
    void transformToPowers(std::span<const float> block, int lanes);
    // blockSpectra_'s first `lanes` spectra as |X_k|^2, laid out as transformToPowers lays them.
    void spectraToPowers(int lanes);
    // blockPowers_ raised from squares to magPower.
    void raisePowers();
    // The band energies (floor applied) of the block's frames at blockEnergies_[b * kFramesPerBlock + f],
    // over all kFramesPerBlock of them (those past the block's last are unread).
    void powersToBands();
    float logOf(float energy) const;
    Features emptyFeatures() const;

    Configuration config_;
    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
    std::vector<float> melFilterbankFlat_;
    std::unique_ptr<accelerate::RealFFT> fft_;
    std::vector<float> frame_, powerSpec_;
    // The stretch of the padded signal one block of frames reads.
    std::vector<float> blockSignal_;
    std::vector<std::complex<float>> spectrum_;
    static constexpr int kFramesPerBlock = 64;
    static constexpr std::size_t kLanes = 8;  // frames per transform; divides kFramesPerBlock
    std::unique_ptr<accelerate::RealFFT> groupFFT_;  // kLanes frames at once
    // kLanes frames at once in single precision, for a power-of-two nFFT (else groupFFT_ runs).
    std::unique_ptr<accelerate::EightInputFFT> laneFFT_;
    std::vector<std::pair<std::size_t, std::size_t>> bandBins_;  // each band's first and end nonzero bin
    std::vector<float> blockFrames_, blockPowers_, blockEnergies_;
    std::vector<std::complex<float>> blockSpectra_;
};

}  // namespace velomir
