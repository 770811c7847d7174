#pragma once
// The Cohere recognizer's front end: per-channel normalized log-mel features of one clip and the
// number of frames that hold real audio. Pre-emphasis, centred zero padding of nFFT / 2, a
// symmetric Hann window centred in the power-of-two DFT that holds it, |X_k|^magPower, a Slaney
// filterbank with area normalization, ln(logZeroGuard + energy), then each channel's first
// validFrames values (N / hop) less their mean over the unbiased deviation plus cmvnEpsilon;
// every later frame is 0. N samples give N / hop + 1 frames (one frame of zeros for none).
// Built on the package's AudioMelSpectrogram; one clip at a time per object.
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <memory>
#include <span>
#include <vector>

namespace velomir {

class CohereMelFeatures {
public:
    struct Config {
        int sampleRate;
        int winLength;
        int hopLength;  // positive
        int nMels;
        float fMin;
        float fMax;
        float preemph;  // 0: no pre-emphasis
        float magPower;
        float logZeroGuard;
        float cmvnEpsilon;

        // The model's front end: the published mel constants with a 400-sample window, the power
        // spectrum, a 2^-24 guard and 1e-5 under the deviation.
        static Config standard();
    };

    struct Output {
        std::vector<std::vector<float>> mel;  // nMels rows of the clip's frames
        int validFrames = 0;
    };

    // std::invalid_argument for a window below 2 samples, a hop below 1, or a configuration the
    // spectrogram refuses; std::runtime_error ("FFT setup failed for n=512") when no transform
    // of that size can be prepared.
    explicit CohereMelFeatures(Config config);

    Output compute(std::span<const float> samples) const;
    // max(count, 0) / hopLength.
    int validFrameCount(long long sampleCount) const;
    // Every row cut or zero-padded to `targetFrames`, valid frames min(validFrames, targetFrames);
    // no rows: unchanged, 0 valid.
    static Output padOrTrim(std::vector<std::vector<float>> mel, int validFrames, int targetFrames);

    const Config& config() const noexcept { return config_; }
    int nFFT() const noexcept { return nFFT_; }
    // The window centred in nFFT zeros, and the filterbank (nMels rows of nFFT / 2 + 1).
    std::vector<float> paddedWindow() const;
    const std::vector<std::vector<float>>& melFilter() const { return spectrogram_->melFilterbank(); }

private:
    Config config_;
    int nFFT_;
    std::unique_ptr<AudioMelSpectrogram> spectrogram_;
};

}  // namespace velomir
