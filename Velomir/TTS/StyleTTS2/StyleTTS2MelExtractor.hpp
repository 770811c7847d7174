#pragma once
// A StyleTTS2 reference recording (24 kHz mono) as the log-mel frames the reference encoder
// reads: reflection padding of nFFT / 2 on each side (repeating the outermost sample when the
// recording is shorter than that; nothing at all gives one frame of zeros), a periodic Hann window
// of winLength centred in each nFFT frame, the power spectrum, HTK bands without area
// normalization laid out for `sampleRate` (16 kHz in the engine, whatever the audio's rate), and
// (ln(logEps + energy) - mean) / std. L samples give L / hop + 1 frames. One extractor serves one
// caller at a time (its scratch arrays are reused).
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"

#include <memory>
#include <span>
#include <vector>

namespace velomir {

class AudioMelSpectrogram;

class StyleTTS2MelExtractor {
public:
    struct Mel {
        std::vector<float> values;  // band-major: values[band * frames + frame]
        int frames = 0;
    };

    StyleTTS2MelExtractor(int nFFT = StyleTTS2Constants::nFFT, int winLength = StyleTTS2Constants::winLength,
                          int hopLength = StyleTTS2Constants::hopLength, int nMels = StyleTTS2Constants::nMels,
                          int sampleRate = StyleTTS2Constants::melSampleRate, float mean = StyleTTS2Constants::melMean,
                          float std = StyleTTS2Constants::melStd, float logEps = StyleTTS2Constants::logEps);
    ~StyleTTS2MelExtractor();
    StyleTTS2MelExtractor(const StyleTTS2MelExtractor&) = delete;
    StyleTTS2MelExtractor& operator=(const StyleTTS2MelExtractor&) = delete;

    Mel extract(std::span<const float> samples);

    int nMels() const noexcept;
    const AudioMelSpectrogram& spectrogram() const noexcept { return *mel_; }

private:
    std::unique_ptr<AudioMelSpectrogram> mel_;
    float mean_, std_;
};

}  // namespace velomir
