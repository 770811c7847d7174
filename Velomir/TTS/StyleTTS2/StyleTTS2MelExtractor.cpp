/*
 * Computes the mel frames of a reference recording with one AudioMelSpectrogram, set up by the
 * constructor and used again by each extract() call. extract() pads the samples, asks for an exact
 * number of frames, and turns the result from frame order into band order while normalizing it
 * with the stored mean and std.
 */
#include "Velomir/TTS/StyleTTS2/StyleTTS2MelExtractor.hpp"

#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

namespace velomir {

namespace {

AudioMelSpectrogram::Configuration referenceMelConfiguration(int nFFT, int winLength, int hopLength, int nMels,
                                                             int sampleRate, float logEps) {
    AudioMelSpectrogram::Configuration configuration;
    configuration.sampleRate = sampleRate;
    configuration.nMels = nMels;
    configuration.nFFT = nFFT;
    configuration.hopLength = hopLength;
    configuration.winLength = winLength;
    configuration.preemph = 0;
    configuration.logFloor = logEps;
    configuration.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    configuration.windowPeriodic = true;
    configuration.magPower = 2;
    configuration.fMin = 0;
    configuration.fMax = float(sampleRate) * 0.5f;
    configuration.melScale = AudioMelSpectrogram::MelScale::htk;
    configuration.normalizeBands = false;
    return configuration;
}

}  // namespace

StyleTTS2MelExtractor::StyleTTS2MelExtractor(int nFFT, int winLength, int hopLength, int nMels, int sampleRate,
                                             float mean, float std, float logEps)
    : mel_(std::make_unique<AudioMelSpectrogram>(
          referenceMelConfiguration(nFFT, winLength, hopLength, nMels, sampleRate, logEps))),
      mean_(mean),
      std_(std) {}

StyleTTS2MelExtractor::~StyleTTS2MelExtractor() = default;

int StyleTTS2MelExtractor::nMels() const noexcept { return mel_->configuration().nMels; }

StyleTTS2MelExtractor::Mel StyleTTS2MelExtractor::extract(std::span<const float> samples) {
    const auto padded = AudioMelSpectrogram::reflectPad(samples, mel_->nFFT() / 2);
    // Guards the unsigned subtraction below, which would wrap round. An odd nFFT can get here: 5
    // pads 2 on each side, so an empty recording has only 4 samples.
    if (padded.size() < std::size_t(mel_->nFFT())) return {};
    // With an nFFT of 2048 and a hop of 300, 24000 samples are padded to 26048 and give 24000 /
    // 300 + 1 = 81 frames.
    const int frames = int((padded.size() - std::size_t(mel_->nFFT())) / std::size_t(mel_->hopLength())) + 1;
    const auto features = mel_->computeFlat(padded, 0, AudioMelSpectrogram::PaddingMode::prePadded, frames);
    const auto bands = std::size_t(nMels());
    // With 81 frames and 80 bands, band 2 of frame 5 is read at 5 * 80 + 2 = 402 and stored at 2 *
    // 81 + 5 = 167.
    Mel mel{std::vector<float>(bands * std::size_t(frames)), frames};
    for (std::size_t frame = 0; frame < std::size_t(frames); ++frame)
        for (std::size_t band = 0; band < bands; ++band)
            mel.values[band * std::size_t(frames) + frame] = (features.values[frame * bands + band] - mean_) / std_;
    return mel;
}

}  // namespace velomir
