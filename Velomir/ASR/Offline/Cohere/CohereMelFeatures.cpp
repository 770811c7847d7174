/*
 * Turns a clip into log-mel rows through AudioMelSpectrogram, then normalizes each row over its
 * valid frames. The constructor derives the transform size from the window and prepares the
 * spectrogram that compute, paddedWindow and melFilter share. The static padOrTrim then fits a
 * result to a fixed frame count.
 */
#include "Velomir/ASR/Offline/Cohere/CohereMelFeatures.hpp"

#include "Velomir/ASR/Offline/Cohere/CohereAsrConfig.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace velomir {
namespace {

// Doubles before the first test, so the result is at least 2: 400 gives 512, 512 stays 512 and 257
// gives 512.
int powerOfTwoHolding(int length) {
    int size = 1;
    do size *= 2;
    while (size < length);
    return size;
}

}  // namespace

CohereMelFeatures::Config CohereMelFeatures::Config::standard() {
    namespace Mel = CohereAsrConfig::MelSettings;
    // The values are positional and must follow the order of Config's fields. At 16 kHz the
    // 400-sample window lasts 25 ms and the 160-sample hop 10 ms.
    return {CohereAsrConfig::sampleRate, 400, Mel::hopLength, Mel::nMels, Mel::fMin, Mel::fMax, Mel::preemph,
            2.0f, 5.9604645e-08f, 1e-5f};
}

CohereMelFeatures::CohereMelFeatures(Config config) : config_(config) {
    if (config_.winLength < 2) throw std::invalid_argument("the Cohere front end needs a window of 2 samples or more");
    // validFrameCount divides by the hop, so zero must be refused here.
    if (config_.hopLength < 1) throw std::invalid_argument("the Cohere front end needs a hop of 1 sample or more");
    nFFT_ = powerOfTwoHolding(config_.winLength);
    AudioMelSpectrogram::Configuration settings;
    settings.sampleRate = config_.sampleRate;
    settings.nMels = config_.nMels;
    settings.nFFT = nFFT_;
    settings.hopLength = config_.hopLength;
    settings.winLength = config_.winLength;
    settings.preemph = config_.preemph;
    settings.logFloor = config_.logZeroGuard;
    // The guard is added to the energy rather than used as a minimum, so a silent bin gives
    // ln(2^-24), about -16.6, not minus infinity.
    settings.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    settings.windowPeriodic = false;
    settings.magPower = config_.magPower;
    settings.fMin = config_.fMin;
    settings.fMax = config_.fMax;
    spectrogram_ = std::make_unique<AudioMelSpectrogram>(settings);
    if (!spectrogram_->hasFFTSetup()) throw std::runtime_error("FFT setup failed for n=" + std::to_string(nFFT_));
}

int CohereMelFeatures::validFrameCount(long long sampleCount) const {
    return int(std::max(sampleCount, 0LL) / config_.hopLength);
}

std::vector<float> CohereMelFeatures::paddedWindow() const {
    std::vector<float> padded(std::size_t(nFFT_), 0.0f);
    const auto& window = spectrogram_->hannWindow();
    // A 400-sample window in 512 starts at (512 - 400) / 2 = 56, leaving 56 zeros on either side.
    std::copy(window.begin(), window.end(), padded.begin() + (nFFT_ - config_.winLength) / 2);
    return padded;
}

CohereMelFeatures::Output CohereMelFeatures::compute(std::span<const float> samples) const {
    const auto channels = std::size_t(std::max(config_.nMels, 0));
    const int valid = validFrameCount((long long)samples.size());
    // 16000 samples at hop 160 give 100 valid frames and 101 in all; the last one keeps the zero
    // it was created with.
    const int frames = valid + 1;  // (N + 2 (nFFT / 2) - nFFT) / hop + 1 with an even nFFT
    Output output{std::vector<std::vector<float>>(channels, std::vector<float>(std::size_t(frames), 0.0f)), valid};
    if (samples.empty()) return output;
    const auto features = spectrogram_->compute(samples, 0, frames);
    const auto stride = std::size_t(features.paddedFrameCount);
    for (std::size_t m = 0; m < channels; ++m) {
        auto& row = output.mel[m];
        // Values lie channel after channel, and a channel's step is the padded frame count, which
        // need not equal frames.
        const float* logs = features.values.data() + m * stride;
        for (int t = 0; t < valid; ++t) row[std::size_t(t)] = logs[t];
        if (valid < 2) continue;
        double sum = 0;
        for (int t = 0; t < valid; ++t) sum += row[std::size_t(t)];
        const double mean = sum / valid;
        double squares = 0;
        for (int t = 0; t < valid; ++t) squares += (row[std::size_t(t)] - mean) * (row[std::size_t(t)] - mean);
        // Dividing by valid - 1 gives the unbiased deviation. Values 1 and 3 have mean 2 and
        // deviation sqrt(2), so they become about -0.71 and 0.71.
        double deviation = std::sqrt(squares / (valid - 1));
        if (!std::isfinite(deviation)) deviation = 0;
        // The epsilon keeps the divisor above zero when a channel is constant and its deviation is
        // 0.
        const double scale = 1.0 / (double(config_.cmvnEpsilon) + deviation);
        for (int t = 0; t < valid; ++t) row[std::size_t(t)] = float((row[std::size_t(t)] - mean) * scale);
    }
    return output;
}

CohereMelFeatures::Output CohereMelFeatures::padOrTrim(std::vector<std::vector<float>> mel, int validFrames,
                                                             int targetFrames) {
    if (mel.empty()) return {std::move(mel), 0};
    const auto target = std::size_t(std::max(targetFrames, 0));
    // A 35 s clip has 3501 frames, 3500 of them valid, so cutting to 3500 drops only the zero
    // frame. Shorter rows gain zeros, the same value compute gives frames past the valid ones.
    for (auto& row : mel) row.resize(target, 0.0f);
    return {std::move(mel), std::min(validFrames, targetFrames)};
}

}  // namespace velomir
