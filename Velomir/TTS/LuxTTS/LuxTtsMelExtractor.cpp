/*
 * Turns audio samples into mel features with one fixed configuration, taking the frame count from
 * the sample count alone and making the returned buffer fit it.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsMelExtractor.hpp"

#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"

namespace velomir {

namespace {

AudioMelSpectrogram::Configuration promptMelConfiguration() {
    namespace C = LuxTtsConstants;
    AudioMelSpectrogram::Configuration configuration;
    configuration.sampleRate = C::sampleRate;
    configuration.nMels = C::nMels;
    configuration.nFFT = C::nFFT;
    configuration.hopLength = C::hopLength;
    // The window is as long as the FFT, so no part of a frame is zero-padded.
    configuration.winLength = C::nFFT;
    configuration.preemph = 0;
    configuration.logFloor = C::logFloor;
    configuration.logFloorMode = AudioMelSpectrogram::LogFloorMode::clamped;
    configuration.windowPeriodic = true;
    configuration.magPower = 1;
    configuration.melScale = AudioMelSpectrogram::MelScale::htk;
    configuration.normalizeBands = false;
    return configuration;
}

}  // namespace

LuxTtsMelExtractor::LuxTtsMelExtractor() : mel_(std::make_unique<AudioMelSpectrogram>(promptMelConfiguration())) {}

LuxTtsMelExtractor::~LuxTtsMelExtractor() = default;

// Rounds to the nearest hop, halves upward: with a hop of 256, 48000 samples give 48128 / 256 =
// 188 frames, and 127 give none.
int LuxTtsMelExtractor::frameCount(long long samples) {
    return samples < 0 ? 0 : int((samples + LuxTtsConstants::hopLength / 2) / LuxTtsConstants::hopLength);
}

LuxTtsMelExtractor::Frames LuxTtsMelExtractor::extract(std::span<const float> samples) {
    const int frames = frameCount((long long)samples.size());
    // Input under half a hop and a missing FFT setup both yield a default result, not an
    // exception.
    if (frames == 0 || !mel_->hasFFTSetup()) return {};
    auto features = mel_->computeFlat(samples, 0, AudioMelSpectrogram::PaddingMode::reflect, frames);
    // Cuts or zero-fills the values so that their number agrees with the frame count returned
    // beside them.
    features.values.resize(std::size_t(frames) * LuxTtsConstants::nMels);
    return {std::move(features.values), frames};
}

}  // namespace velomir
