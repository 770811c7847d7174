/*
 * Builds a small fixed convolutional network that measures how strongly each whole-cycle tone
 * sounds in a 960-sample frame, and synthesizes matching test audio. The preprocessor projects a
 * frame onto cosine and sine kernels, squares and adds the two, then pads and transposes the
 * result to frames by features. The audio writer uses the same frame length and angle formula, so
 * a tone it places in a frame shows up at that feature index once the caller has scaled the
 * samples by 32768.
 */
#include "tools/mlbundle/ToneFrames.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"

#include <cmath>
#include <stdexcept>

namespace mlbundle {
namespace fs = std::filesystem;
namespace {

constexpr std::int64_t kToneFrameFeatures = 560;
constexpr double kToneFrameAmplitude = 0.5, kToneFrameWaveformScale = 32768.0;

// Rows r of the tone projection over one frame of scaled samples: cosine (or sine) of r cycles
// per frame, so that a whole-frame tone of amplitude A reads A cos(phase) (A sin(phase)).
std::vector<float> toneFrameKernels(const ToneFramePreprocessor& layout, bool sine) {
    // Rows below firstTone stay zero, so their features read 0 while the row index still equals
    // the feature index.
    std::vector<float> weights(std::size_t(layout.tones * kToneFrameSamples), 0.0f);
    for (std::int64_t r = layout.firstTone; r < layout.tones; ++r)
        for (std::int64_t n = 0; n < kToneFrameSamples; ++n) {
            const double angle = 2.0 * M_PI * double(r) * double(n) / double(kToneFrameSamples);
            // The sum of cos² over a frame is 480 for r from 1 to 479, so 2 / 960 brings a tone of
            // amplitude 0.5 back to 0.5; dividing by 32768 undoes the waveform's scaling.
            weights[std::size_t(r * kToneFrameSamples + n)] =
                float(2.0 / (double(kToneFrameSamples) * kToneFrameWaveformScale) * (sine ? std::sin(angle) : std::cos(angle)));
        }
    return weights;
}

}  // namespace

void writeToneFramePreprocessor(const fs::path& bundle, const ToneFramePreprocessor& layout) {
    const std::int64_t tones = layout.tones;
    BundleBuilder b("main", layout.opset);
    auto waveform = b.input("waveform", DataType::float32, {1, kFlexible}, {1, 16000});
    b.rangeShapes("waveform", {{1, 1}, {kToneFrameSamples, -1}});
    auto signal = b.op("expand_dims", {{"x", waveform}, {"axes", b.integers("channel_axis", {1})}},
                       {"signal", DataType::float32, {1, 1, kFlexible}});
    const Shape bands{1, tones, kFlexible};
    // The stride equals the kernel length, so frames don't overlap, and valid padding drops a
    // partial last frame: 16000 samples give 16 frames.
    auto strides = b.integers("strides", {kToneFrameSamples});
    auto valid = b.text("valid", "valid");
    std::string squared[2];
    for (bool sine : {false, true}) {
        const std::string name = sine ? "sine" : "cosine";
        auto kernels = b.weight(name + "_kernels", DataType::float32, {tones, 1, kToneFrameSamples}, toneFrameKernels(layout, sine));
        auto projected = b.op("conv", {{"x", signal}, {"weight", kernels}, {"strides", strides}, {"pad_type", valid}},
                              {name, DataType::float32, bands});
        squared[sine] = b.op("mul", {{"x", projected}, {"y", projected}}, {name + "_squared", DataType::float32, bands});
    }
    // Adding the squares removes the phase: A² cos² + A² sin² = A², which is 0.25 for A = 0.5.
    auto energy = b.op("add", {{"x", squared[0]}, {"y", squared[1]}}, {"energy", DataType::float32, bands});
    // The pads are before/after pairs per axis, so the fourth number extends the feature axis at
    // its end; 500 tones would gain 60 zero rows. This relies on tones being at most 560.
    auto padded = b.op("pad", {{"x", energy}, {"pad", b.integers("feature_pad", {0, 0, 0, kToneFrameFeatures - tones, 0, 0})},
                               {"mode", b.text("pad_mode", "constant")}, {"constant_val", b.real("pad_value", 0)}},
                       {"padded", DataType::float32, {1, kToneFrameFeatures, kFlexible}});
    auto features = b.op("transpose", {{"x", padded}, {"perm", b.integers("perm", {0, 2, 1})}},
                         {layout.featuresName, DataType::float32, {1, kFlexible, kToneFrameFeatures}});
    b.output(features, {1, 16000 / kToneFrameSamples, kToneFrameFeatures});
    b.write(bundle);
}

std::vector<float> toneFrameAudio(const std::vector<ToneFrameWord>& words, std::size_t sampleCount,
                                  std::int64_t firstTone, std::int64_t tones) {
    std::vector<float> samples(sampleCount, 0.0f);
    for (const auto& word : words) {
        // The tone is checked before the position, so a bad tone throws even for a word that would
        // be left out.
        if (word.tone < firstTone || word.tone >= tones) throw std::invalid_argument("a word outside the set's tones");
        const auto start = std::size_t(word.frame * kToneFrameSamples);
        // A word needs its whole frame: in 2000 samples, frame 2 would span 1920 to 2880 and is
        // skipped.
        if (start + std::size_t(kToneFrameSamples) > samples.size()) continue;  // past the clip's end
        for (std::int64_t n = 0; n < kToneFrameSamples; ++n)
            samples[start + std::size_t(n)] =
                float(kToneFrameAmplitude * std::cos(2.0 * M_PI * double(word.tone) * double(n) / double(kToneFrameSamples)));
    }
    return samples;
}

}  // namespace mlbundle
