// The CPU harmonic source: its counts and limits, the unvoiced constant, the voicing threshold,
// the spectrum against a plain DFT of the padded frames, and the parameter file's checks.
#include "Velomir/TTS/Kokoro/KokoroAneV3NativeSource.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Error.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>

namespace velomir::v3nativesourcetest {
namespace {

// Compares the CPU harmonic source with values the tests work out by independent means. One small
// parameter set, nine harmonic weights and a 20-sample basis of 11 bins, feeds the three tests,
// the last through a JSON file written from it. Refusals pass through a helper that turns the
// thrown error into its message, so that a test can compare plain strings.
KokoroAneV3NativeSource::Parameters dftParameters() {
    KokoroAneV3NativeSource::Parameters p;
    p.linearWeights = {0.5f, 0.25f, 0.125f, 0.1f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f};
    p.linearBias = 0.02f;
    // The values lie bin after bin, 20 samples each, so both bases hold 11 × 20 = 220. The sine is
    // negated as in a forward DFT, which fixes the sign of the phases compared in the spectrum
    // test.
    for (int k = 0; k < 11; ++k)
        for (int n = 0; n < 20; ++n) {
            p.realBasis.push_back(float(std::cos(2 * std::numbers::pi * k * n / 20)));
            p.imagBasis.push_back(float(-std::sin(2 * std::numbers::pi * k * n / 20)));
        }
    return p;
}

// A call that throws nothing yields "no error", which matches no expected message, so the
// comparison at the caller fails. Exceptions of other types are not caught here and fail the test
// themselves.
std::string invalidInput(const std::function<void()>& call) {
    try {
        call();
    } catch (const KokoroAneV3Error& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneV3Error::Case::invalidInput);
        return error.what();
    }
    return "no error";
}

TEST(KokoroAneV3NativeSourceTest, TheSourceHas300SamplesPerFrameAndRefusesOtherCurves) {
    const KokoroAneV3NativeSource source(dftParameters());
    EXPECT_EQ(source.harmonicSource(std::vector<float>{120}).size(), 300u);
    // 4000 frames is the longest curve accepted: 4000 × 300 = 1200000 samples. The list below
    // holds 4001.
    EXPECT_EQ(source.harmonicSource(std::vector<float>(4000, 200)).size(), 1200000u);
    const auto f0Message = "Expected 1...4000 finite F0 frames";
    for (const auto& curve : {std::vector<float>{}, std::vector<float>(4001, 100), std::vector<float>{100, NAN},
                              std::vector<float>{INFINITY}})
        EXPECT_EQ(invalidInput([&] { source.harmonicSource(curve); }), f0Message);

    // Unvoiced everywhere: tanh(bias + 0.033333335 × 0.01 × Σ weights) for every sample.
    const auto& p = source.parameters();
    float weights = 0;
    for (const float w : p.linearWeights) weights += w;
    // 10 Hz itself still counts as unvoiced. The weights add up to 1.125, so the expected value is
    // tanh(0.02 + 0.000333 × 1.125), about 0.02037.
    const auto silent = source.harmonicSource(std::vector<float>{0, 0, 10});
    for (const float value : silent) EXPECT_NEAR(value, std::tanh(p.linearBias + 0.033333335f * 0.01f * weights), 1e-7f);

    // Just above 10 Hz the sines sound; every value stays inside (−1, 1).
    const auto voiced = source.harmonicSource(std::vector<float>{10.001f, 10.001f});
    EXPECT_NE(voiced[150], silent[150]);
    const auto loud = source.harmonicSource(std::vector<float>{220, 330, 440});
    EXPECT_TRUE(std::all_of(loud.begin(), loud.end(), [](float v) { return v > -1 && v < 1; }));
}

TEST(KokoroAneV3NativeSourceTest, TheSpectrumIsTheBasisAppliedToEdgePaddedFrames) {
    const KokoroAneV3NativeSource source(dftParameters());
    // A waveform of n samples gives n / 5 + 1 frames, so 4 samples give one and 5 give two. The 22
    // rows are 11 magnitudes and 11 phases.
    EXPECT_EQ(source.sourceSpectrum(std::vector<float>(4, 0.5f)).size(), 22u * 1);
    EXPECT_EQ(source.sourceSpectrum(std::vector<float>(5, 0.5f)).size(), 22u * 2);
    // One F0 value becomes 300 samples, and 300 / 5 + 1 = 61 frames.
    EXPECT_EQ(source.sourceSpectrum(source.harmonicSource(std::vector<float>{150})).size(), 22u * 61);
    EXPECT_EQ(invalidInput([&] { source.sourceSpectrum({}); }), "Expected finite nonempty waveform");
    EXPECT_EQ(invalidInput([&] { source.sourceSpectrum(std::vector<float>{0, NAN}); }), "Expected finite nonempty waveform");

    const auto zero = source.sourceSpectrum(std::vector<float>(12, 0));
    // Twelve samples make 3 frames, so the first 33 values are the magnitudes. Silence gives the
    // floor 1e-7 instead of 0.
    for (std::size_t i = 0; i < 11 * 3; ++i) EXPECT_FLOAT_EQ(zero[i], 1e-7f);

    // A ramp: frame t of the padded signal through a plain DFT, bins 0 and 10 real only.
    std::vector<float> ramp(13);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 13;
    const auto spectrum = source.sourceSpectrum(ramp);
    const std::size_t frames = 13 / 5 + 1;
    for (std::size_t t = 0; t < frames; ++t)
        for (int k = 0; k < 11; ++k) {
            double re = 0, im = 0;
            for (int n = 0; n < 20; ++n) {
                // Frames are centred on sample 5t. Frame 0 covers −10 to 9, where the negative
                // positions repeat ramp[0]; frame 2 covers 0 to 19, where 13 to 19 repeat
                // ramp[12].
                const int at = int(5 * t) + n - 10;
                const double x = ramp[std::size_t(std::clamp(at, 0, 12))];
                re += x * std::cos(2 * std::numbers::pi * k * n / 20);
                im -= x * std::sin(2 * std::numbers::pi * k * n / 20);
            }
            // The sines of these two bins are zero in theory but leave rounding residue. With a
            // negative real part, the sign of that residue would decide between π and −π in atan2.
            if (k == 0 || k == 10) im = 0;
            // All magnitude rows come before the phase rows, and within a row the frames are
            // adjacent.
            EXPECT_NEAR(spectrum[std::size_t(k) * frames + t], std::sqrt(re * re + im * im), 1e-4) << k << " " << t;
            EXPECT_NEAR(spectrum[std::size_t(11 + k) * frames + t], std::atan2(im, re), 1e-3) << k << " " << t;
        }
}

TEST(KokoroAneV3NativeSourceTest, ParameterFilesNeedEveryKeyAndTheRightCounts) {
    testhub::TemporaryFolder folder;
    const auto file = folder.path() / "native-source.json";
    const auto p = dftParameters();
    const nlohmann::json good{{"linear_weights", p.linearWeights}, {"linear_bias", p.linearBias},
                              {"real_basis", p.realBasis}, {"imag_basis", p.imagBasis}, {"window", "hann"}};
    foundation::writeFileAtomically(file, good.dump());
    EXPECT_EQ(KokoroAneV3NativeSource::load(file).parameters().realBasis, p.realBasis);
    // Each edit starts from a fresh copy of the good file, so changes do not add up and each
    // message belongs to one fault.
    const auto edited = [&](auto change) {
        auto json = good;
        change(json);
        foundation::writeFileAtomically(file, json.dump());
        return invalidInput([&] { KokoroAneV3NativeSource::load(file); });
    };
    // This leaves 8 weights instead of 9; the next two edits make a basis of 221 values instead of
    // 220.
    EXPECT_EQ(edited([](auto& j) { j["linear_weights"].erase(0); }), "Invalid native source parameters");
    EXPECT_EQ(edited([](auto& j) { j["real_basis"].push_back(0); }), "Invalid native source parameters");
    EXPECT_EQ(edited([](auto& j) { j["imag_basis"].push_back(0); }), "Invalid native source parameters");
    foundation::writeFileAtomically(file, [&] {
        auto json = good;
        json.erase("linear_bias");
        return json.dump();
    }());
    // A missing key surfaces as the JSON library's own exception, not as a KokoroAneV3Error, so
    // the message helper cannot be used here.
    EXPECT_THROW(KokoroAneV3NativeSource::load(file), nlohmann::json::out_of_range);
}

}  // namespace
}  // namespace velomir::v3nativesourcetest
