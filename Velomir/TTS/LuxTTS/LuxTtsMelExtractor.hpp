#pragma once
// The LuxTTS voice prompt as log-mel frames: 24 kHz samples, a periodic Hann window of 1024, the
// magnitudes (not the power) of a 1024-point DFT, 100 HTK bands from 0 to 12 kHz without area
// normalization, reflection padding of 512 on each side, one frame per 256 samples
// ((samples + 128) / 256 of them), each value ln(max(band, 1e-7)). One extractor serves one
// caller at a time (its scratch arrays are reused frame after frame).
#include <memory>
#include <span>
#include <vector>

namespace velomir {

class AudioMelSpectrogram;

class LuxTtsMelExtractor {
public:
    struct Frames {
        std::vector<float> values;  // frame-major: values[frame * 100 + band]
        int frameCount = 0;
    };

    LuxTtsMelExtractor();
    ~LuxTtsMelExtractor();
    LuxTtsMelExtractor(const LuxTtsMelExtractor&) = delete;
    LuxTtsMelExtractor& operator=(const LuxTtsMelExtractor&) = delete;

    // No frames for fewer than 128 samples.
    Frames extract(std::span<const float> samples);

    static int frameCount(long long samples);

    const AudioMelSpectrogram& spectrogram() const noexcept { return *mel_; }

private:
    std::unique_ptr<AudioMelSpectrogram> mel_;
};

}  // namespace velomir
