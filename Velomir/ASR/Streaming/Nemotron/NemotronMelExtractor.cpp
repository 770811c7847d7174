/*
 * Computes the log-mel features of one block of samples and reorders them from frame after frame
 * to band after band. The constructor fixes the spectrogram's settings, and melFeatures depends on
 * its samples and that spectrogram alone.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronMelExtractor.hpp"

namespace velomir {
namespace {

AudioMelSpectrogram::Configuration nemotronSpectrogram(int nMels) {
    AudioMelSpectrogram::Configuration configuration;
    configuration.sampleRate = 16000;
    configuration.nMels = nMels;
    configuration.nFFT = 512;
    configuration.hopLength = 160;
    configuration.winLength = 400;
    configuration.preemph = 0.97f;
    configuration.logFloor = 5.9604645e-08f;  // 2^-24
    // The floor is added to the energy before the logarithm, so silence gives ln(2^-24), about
    // -16.64.
    configuration.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    configuration.windowPeriodic = false;
    configuration.padTo = 1;
    return configuration;
}

}  // namespace

NemotronMelExtractor::NemotronMelExtractor(int nMels)
    : mel_(std::make_shared<AudioMelSpectrogram>(nemotronSpectrogram(nMels))), nMels_(nMels) {}

std::shared_ptr<coreml::MLMultiArray> NemotronMelExtractor::melFeatures(
    std::span<const float> samples) const {
    const auto flat = mel_->computeFlat(samples, 0, AudioMelSpectrogram::PaddingMode::center);
    // No samples give one frame of zeros (the spectrogram counts it as none).
    const int frames = flat.frameCount > 0 ? flat.frameCount : 1;
    auto output = coreml::MLMultiArray::make({1, nMels_, frames}, coreml::MLMultiArrayDataType::float32);
    float* out = output->data<float>();
    const auto bins = std::size_t(nMels_), frameCount = std::size_t(frames);
    // With 128 bands and 57 frames, band 3 of frame 2 is read at 2 * 128 + 3 = 259 and written at
    // 3 * 57 + 2 = 173. With no samples one frame is still read, so computeFlat has to supply
    // nMels values even when it counts no frames.
    for (std::size_t f = 0; f < frameCount; ++f)
        for (std::size_t b = 0; b < bins; ++b) out[b * frameCount + f] = flat.values[f * bins + b];
    return output;
}

}  // namespace velomir
