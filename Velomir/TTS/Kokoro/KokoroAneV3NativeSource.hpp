#pragma once
// The harmonic excitation of the ANE-v3 decoder computed on the CPU. From a pitch curve (one F0
// in hertz per frame, 300 samples a frame at 24 kHz) nine sine harmonics, merged by a learned
// linear layer and a tanh, give the source waveform (deterministic: the noise term is a fixed
// amplitude, no random draw); its short-time spectrum (20-sample frames, hop 5, edges repeated
// 10 samples, 11 bins through the learned real and imaginary bases) gives 11 magnitudes and 11
// phases per hop. Single precision throughout, the running phase summed in double, 2π taken as
// 6.283185, no fused multiply-add. The parameters come from native-source.json and are only
// read afterwards, so one value serves concurrent calls.
#include <filesystem>
#include <span>
#include <vector>

namespace velomir {

class KokoroAneV3NativeSource {
public:
    struct Parameters {
        std::vector<float> linearWeights;  // 9: harmonic h's weight at h − 1
        float linearBias = 0;
        std::vector<float> realBasis;  // 11 rows (bins) of 20 columns (frame samples)
        std::vector<float> imagBasis;  // laid out as realBasis
    };

    static constexpr int samplesPerFrame = 300;
    static constexpr int maximumFrames = 4000;
    static constexpr int bins = 11;

    // KokoroAneV3Error::invalidInput("Invalid native source parameters") unless 9 weights, 220
    // values in each basis and all finite.
    explicit KokoroAneV3NativeSource(Parameters parameters);
    // Reads native-source.json ("linear_weights", "linear_bias", "real_basis", "imag_basis"); the
    // read error and the JSON reader's error pass unchanged.
    static KokoroAneV3NativeSource load(const std::filesystem::path& file);

    const Parameters& parameters() const noexcept { return parameters_; }

    // 300 samples per frame in (−1, 1); invalidInput("Expected 1...4000 finite F0 frames").
    std::vector<float> harmonicSource(std::span<const float> f0) const;
    // 22 rows of floor(L / 5) + 1 values: magnitudes of bins 0 to 10, then their phases;
    // invalidInput("Expected finite nonempty waveform").
    std::vector<float> sourceSpectrum(std::span<const float> waveform) const;

private:
    Parameters parameters_;
};

}  // namespace velomir
