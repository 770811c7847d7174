// Compiled with -ffp-contract=off (CMakeLists.txt): every product and sum rounds on its own, as
// the single-precision evaluation the decoder was validated with.
#include "Velomir/TTS/Kokoro/KokoroAneV3NativeSource.hpp"

#include "Platform/Accelerate/VectorOps.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Error.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace velomir {

namespace {

constexpr int kHarmonics = 9, kFrameLength = 20, kHop = 5, kEdge = 10;
constexpr float kSampleRate = 24000, kTwoPi = 6.283185f, kSineAmplitude = 0.1f, kVoicedThreshold = 10;
constexpr float kVoicedNoise = 0.003f, kUnvoicedNoise = 0.033333335f, kNoiseScale = 0.01f;
constexpr float kFrameFraction = 0.0033333334f, kMagnitudeFloor = 1e-14f;
constexpr std::uintmax_t kParameterFileBytes = 1u << 20;

bool allFinite(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

// The shapes are checked once here (9 weights, 11 * 20 = 220 values a basis), and the const
// methods then index the vectors without further tests.
KokoroAneV3NativeSource::KokoroAneV3NativeSource(Parameters parameters) : parameters_(std::move(parameters)) {
    const auto& p = parameters_;
    const std::size_t basis = std::size_t(bins) * kFrameLength;
    if (p.linearWeights.size() != kHarmonics || p.realBasis.size() != basis || p.imagBasis.size() != basis ||
        !allFinite(p.linearWeights) || !allFinite(p.realBasis) || !allFinite(p.imagBasis) || !std::isfinite(p.linearBias))
        throw KokoroAneV3Error::invalidInput("Invalid native source parameters");
}

KokoroAneV3NativeSource KokoroAneV3NativeSource::load(const std::filesystem::path& file) {
    const auto document = nlohmann::json::parse(foundation::readFileText(file, kParameterFileBytes));
    Parameters parameters;
    parameters.linearWeights = document.at("linear_weights").get<std::vector<float>>();
    parameters.linearBias = document.at("linear_bias").get<float>();
    parameters.realBasis = document.at("real_basis").get<std::vector<float>>();
    parameters.imagBasis = document.at("imag_basis").get<std::vector<float>>();
    // Wrong lengths in the file are caught by the constructor, so a loaded value keeps the same
    // rules as one built directly.
    return KokoroAneV3NativeSource(std::move(parameters));
}

std::vector<float> KokoroAneV3NativeSource::harmonicSource(std::span<const float> f0) const {
    const std::size_t frames = f0.size();
    if (frames < 1 || frames > std::size_t(maximumFrames) || !allFinite(f0))
        throw KokoroAneV3Error::invalidInput("Expected 1...4000 finite F0 frames");
    const std::size_t samples = frames * samplesPerFrame;
    std::vector<float> acc(samples, parameters_.linearBias), framePhase(frames), phase(samples);
    const float lastFrame = float(frames - 1);
    for (int h = 1; h <= kHarmonics; ++h) {
        // Counts turns of harmonic h, not radians. At 240 Hz and h = 1 the step is 240 / 24000 =
        // 0.01 turn a sample, so each frame adds 0.01 here and about 0.01 * 300 * 2π = 18.85
        // radians to framePhase.
        double running = 0;
        for (std::size_t j = 0; j < frames; ++j) {
            const float step = f0[j] * float(h) / kSampleRate;
            float sum = 0;
            // The repeated addition rounds at each step, so replacing this mean by step itself
            // could change the last bits of the result.
            for (int n = 0; n < samplesPerFrame; ++n) sum += step;
            running += double(sum / float(samplesPerFrame));
            // The phase is not wrapped to one turn: the interpolation below would otherwise run
            // backwards wherever it wrapped between two frames.
            framePhase[j] = float(running) * kTwoPi * float(samplesPerFrame);
        }
        for (std::size_t k = 0; k < samples; ++k) {
            // Places sample k on the frame axis, with whole numbers at frame centres. Sample 0
            // gives about -0.498 and is clamped to 0; sample 450 gives about 1.0017, so i = 1 and
            // f = 0.0017. The phase is therefore held constant over the first and last half frame,
            // and throughout when there is only one frame.
            float x = (float(k) + 0.5f) * kFrameFraction - 0.5f;
            x = std::max(std::min(x, lastFrame), 0.0f);
            const std::size_t i = std::size_t(x);
            // At the last frame i + 1 would lie past the end; i2 then equals i.
            const std::size_t i2 = std::min(i + 1, frames - 1);
            const float f = x - float(i);
            const float a = (1.0f - f) * framePhase[i];
            const float b = f * framePhase[i2];
            phase[k] = a + b;
        }
        const float weight = parameters_.linearWeights[std::size_t(h - 1)];
        for (std::size_t k = 0; k < samples; ++k) {
            // Voicing is taken from the sample's own frame and not interpolated, so it switches at
            // frame borders. Exactly 10 Hz counts as unvoiced, which leaves only the constant
            // noise term.
            const float voiced = f0[k / samplesPerFrame] > kVoicedThreshold ? 1.0f : 0.0f;
            const float voicedNoise = voiced * kVoicedNoise;
            const float unvoicedNoise = (1.0f - voiced) * kUnvoicedNoise;
            const float noise = (voicedNoise + unvoicedNoise) * kNoiseScale;
            const float sine = std::sin(phase[k]) * kSineAmplitude;
            const float excitation = noise + voiced * sine;
            const float contribution = weight * excitation;
            acc[k] += contribution;
        }
    }
    for (auto& value : acc) value = std::tanh(value);
    return acc;
}

std::vector<float> KokoroAneV3NativeSource::sourceSpectrum(std::span<const float> waveform) const {
    const std::size_t length = waveform.size();
    if (length < 1 || !allFinite(waveform)) throw KokoroAneV3Error::invalidInput("Expected finite nonempty waveform");
    std::vector<float> padded(length + 2 * kEdge);
    std::fill_n(padded.begin(), kEdge, waveform.front());
    std::copy(waveform.begin(), waveform.end(), padded.begin() + kEdge);
    std::fill(padded.end() - kEdge, padded.end(), waveform.back());

    // The last frame starts at or before index length and needs 20 samples, which the padding of
    // 10 on each side just provides. For 300 samples there are 61 frames, the last covering padded
    // indices 300 to 319 of 320.
    const std::size_t frames = length / kHop + 1;
    std::vector<float> frameMatrix(std::size_t(kFrameLength) * frames);
    // One row per position in the frame and one column per frame, the layout the product needs: 22
    // x 20 times 20 x frames gives 22 x frames.
    for (std::size_t n = 0; n < std::size_t(kFrameLength); ++n)
        for (std::size_t t = 0; t < frames; ++t) frameMatrix[n * frames + t] = padded[kHop * t + n];
    // The imaginary rows go below the real ones, so one product gives both and bin k's imaginary
    // part is in row bins + k.
    std::vector<float> basis(parameters_.realBasis);
    basis.insert(basis.end(), parameters_.imagBasis.begin(), parameters_.imagBasis.end());
    std::vector<float> product(std::size_t(2 * bins) * frames);
    accelerate::matrixProduct(basis, frameMatrix, 2 * bins, kFrameLength, frames, product);

    std::vector<float> spectrum(product.size());
    for (std::size_t k = 0; k < std::size_t(bins); ++k) {
        // The first and last bins are treated as purely real whatever the product holds, so their
        // phase is either 0 or π.
        const bool realOnly = k == 0 || k == std::size_t(bins - 1);
        for (std::size_t t = 0; t < frames; ++t) {
            const float re = product[k * frames + t];
            const float im = realOnly ? 0.0f : product[(bins + k) * frames + t];
            const float power = re * re + im * im;
            // The floor inside the root gives a silent bin a magnitude of about 1e-7 instead of 0.
            spectrum[k * frames + t] = std::sqrt(power + kMagnitudeFloor);
            spectrum[(bins + k) * frames + t] = std::atan2(im, re);
        }
    }
    return spectrum;
}

}  // namespace velomir
