/*
 * Pins down the values and the framing of the log-mel features. A slow double-precision transform
 * written here recomputes them from the window and filterbank the object itself holds, so those
 * comparisons cover framing, pre-emphasis, DFT and logarithm, while window and filterbank are held
 * against closed-form values in tests of their own. The reference is met within 2e-4, which leaves
 * room for single precision; where two paths should do the same arithmetic the results are mostly
 * compared exactly. Many expected frame counts are plain numbers worked out from window, hop and
 * padding, so a changed configuration needs them worked out again.
 */
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

namespace velomir {
namespace {

using Config = AudioMelSpectrogram::Configuration;
using Padding = AudioMelSpectrogram::PaddingMode;
// About -16.64, which a band without energy reads in both log modes: ln(0 + floor) and ln(max(0,
// floor)) are the same number. Some tests compare with it exactly, so it is a single-precision
// logarithm.
const float kLogOfDefaultFloor = std::log(5.9604645e-08f);

// The phase is computed in double precision and rounded only at the end, so a long tone does not
// drift in frequency.
std::vector<float> sine(float hz, int sampleRate, std::size_t count, float amplitude = 0.5f) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = amplitude * float(std::sin(2 * M_PI * hz * double(i) / sampleRate));
    return x;
}

// Not a straight line but two sinusoids of unrelated periods, at most 0.5 in size, so neighbouring
// frames and bands differ and a swapped index shows. It starts at 0.1 rather than 0.
std::vector<float> ramp(std::size_t count) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i) x[i] = float(std::sin(0.37 * i) * 0.4 + 0.1 * std::cos(2.3 * i));
    return x;
}

// Features computed the long way, in double precision with a textbook DFT: centre padding with
// zeros, pre-emphasis from the previous sample, the window centred in the DFT frame.
std::vector<std::vector<double>> referenceFeatures(const AudioMelSpectrogram& mel,
                                                   const std::vector<float>& x, float previous) {
    const Config& c = mel.configuration();
    // Integer division: 16 points give 8 zeros on each side, 18 points give 9.
    const int pad = c.nFFT / 2;
    std::vector<double> signal(x.size() + 2 * pad, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        signal[pad + i] = double(x[i]) - double(c.preemph) * double(i ? x[i - 1] : previous);
    // The count goes by the window length, not the DFT length. The subtraction is unsigned, so the
    // padded signal must be at least winLength long; one sample at 16 points gives (17 - 9) / 4 +
    // 1 = 3.
    const int frames = int((signal.size() - c.winLength) / c.hopLength + 1);
    // With 16 points and a window of 9 the offset is 3, so frame t reads the signal from t * hop +
    // 3 on.
    const int offset = (c.nFFT - c.winLength) / 2;
    std::vector<std::vector<double>> result;
    for (int t = 0; t < frames; ++t) {
        std::vector<double> frame(c.nFFT, 0.0);
        // The bound on the signal matters for the last frames, because the count leaves the offset
        // out. With 50 samples the padded signal has 66; frame 14 starts at 56 and its window
        // covers 59 to 67, so its last two positions stay zero.
        for (int j = 0; j < c.winLength && t * c.hopLength + offset + j < int(signal.size()); ++j)
            frame[offset + j] = signal[t * c.hopLength + offset + j] * mel.hannWindow()[j];
        std::vector<double> bands;
        for (const auto& row : mel.melFilterbank()) {
            double energy = 0;
            // A row has nFFT / 2 + 1 weights, so the sum runs over the one-sided spectrum without
            // doubling the inner bins.
            for (std::size_t k = 0; k < row.size(); ++k) {
                std::complex<double> bin;
                for (int s = 0; s < c.nFFT; ++s)
                    bin += frame[s] * std::polar(1.0, -2 * M_PI * double(k) * s / c.nFFT);
                // The norm of a complex number is its squared magnitude, already the power
                // spectrum; other exponents are applied to the magnitude.
                energy += row[k] * (c.magPower == 2 ? std::norm(bin) : std::pow(std::abs(bin), double(c.magPower)));
            }
            // The modes differ most near the floor: an energy equal to it gives ln(2 floor) when
            // additive and ln(floor) when clamped.
            bands.push_back(c.logFloorMode == AudioMelSpectrogram::LogFloorMode::additive
                                ? std::log(energy + c.logFloor)
                                : std::log(std::max(energy, double(c.logFloor))));
        }
        result.push_back(bands);
    }
    return result;
}

// One signal goes through both layouts and both log modes. Padding to a multiple of 4 turns 15
// frames into 16, which separates the stride of the mel-major layout (16) from the number of real
// frames (15).
TEST(AudioMelSpectrogramTest, ComputeAndComputeFlatMatchTheDefinitionInTheirLayouts) {
    for (auto mode : {AudioMelSpectrogram::LogFloorMode::additive,
                      AudioMelSpectrogram::LogFloorMode::clamped}) {
        AudioMelSpectrogram mel({.sampleRate = 8000, .nMels = 5, .nFFT = 16, .hopLength = 4,
                                 .winLength = 9, .preemph = 0.9f, .logFloor = 1e-5f,
                                 .logFloorMode = mode, .padTo = 4});
        const auto x = ramp(50);
        const auto expected = referenceFeatures(mel, x, 0.3f);
        const auto melMajor = mel.compute(x, 0.3f);
        const auto frameMajor = mel.computeFlat(x, 0.3f);
        ASSERT_EQ(melMajor.frameCount, int(expected.size()));  // (50 + 16 - 9) / 4 + 1 = 15
        ASSERT_EQ(melMajor.frameCount, 15);
        EXPECT_EQ(melMajor.paddedFrameCount, 16);
        EXPECT_EQ(frameMajor.frameCount, 15);
        EXPECT_EQ(frameMajor.paddedFrameCount, 16);
        for (int t = 0; t < 16; ++t)
            for (int b = 0; b < 5; ++b) {
                // The frame added by rounding up holds plain zeros, not the logarithm of the
                // floor, so only frameCount tells padding from silence.
                const float wanted = t < 15 ? float(expected[t][b]) : 0.0f;
                EXPECT_NEAR(melMajor.values[b * 16 + t], wanted, 2e-4) << t << "," << b;
                EXPECT_NEAR(frameMajor.values[t * 5 + b], wanted, 2e-4) << t << "," << b;
            }
        // The previous chunk's last sample reaches the first frame through the pre-emphasis.
        EXPECT_NE(mel.computeFlat(x, 0).values, frameMajor.values);
    }
}

// Frames go through the transform in groups and blocks: counts on both sides of their edges, in
// both layouts, of power and magnitude spectra, through the power-of-two transform and the one
// for other lengths, against the definition.
TEST(AudioMelSpectrogramTest, FramesAcrossTransformGroupsAndBlocksMatchTheDefinition) {
    // 16 takes the power-of-two transform, 18 the one for other lengths. At 18 points the padding
    // is 9, and the six sample counts below give the same frame counts as at 16.
    for (const auto& [nFFT, magPower] : {std::pair{16, 2.0f}, {16, 1.0f}, {18, 2.0f}, {18, 1.0f}}) {
        AudioMelSpectrogram mel({.sampleRate = 8000, .nMels = 5, .nFFT = nFFT, .hopLength = 4, .winLength = 9,
                                 .preemph = 0.9f, .logFloor = 1e-5f, .magPower = magPower});
        // (samples + 16 - 9) / 4 + 1 frames at 16 points: 3, 8, 9, 64, 65 and 135.
        for (const std::size_t samples : {1u, 22u, 25u, 245u, 249u, 530u}) {
            const auto x = ramp(samples);
            const auto expected = referenceFeatures(mel, x, -0.2f);
            const auto melMajor = mel.compute(x, -0.2f);
            const auto frameMajor = mel.computeFlat(x, -0.2f);
            const int frames = int(expected.size());
            ASSERT_EQ(melMajor.frameCount, frames) << samples;
            ASSERT_EQ(frameMajor.frameCount, frames) << samples;
            // No rounding of the frame count is configured here, so the mel-major stride is the
            // frame count itself.
            for (int t = 0; t < frames; ++t)
                for (int b = 0; b < 5; ++b) {
                    EXPECT_NEAR(melMajor.values[b * frames + t], expected[t][b], 2e-4) << nFFT << ", " << samples << ": " << t << "," << b;
                    EXPECT_NEAR(frameMajor.values[t * 5 + b], expected[t][b], 2e-4) << nFFT << ", " << samples << ": " << t << "," << b;
                }
        }
    }
}

// The loudest band has to be the one weighing the tone's bin most, which ties the bin order of the
// spectrum to that of the filterbank.
TEST(AudioMelSpectrogramTest, SineAtOneKilohertzPeaksInTheBandHoldingIt) {
    struct Row {
        float hz;
        int nMels;
    };
    for (const Row row : {Row{1000, 128}, Row{1000, 80}, Row{3000, 128}, Row{250, 64}}) {
        AudioMelSpectrogram mel({.nMels = row.nMels});
        const auto features = mel.compute(sine(row.hz, 16000, 16000), 0);
        // The middle frame lies far from the zero padding, so it sees nothing but the steady tone.
        const int frames = features.frameCount, middle = frames / 2;
        int peak = 0;
        for (int b = 1; b < row.nMels; ++b)
            if (features.values[b * frames + middle] > features.values[peak * frames + middle]) peak = b;
        // The band whose centre lies nearest the tone, and whose triangle holds it.
        const auto& bank = mel.melFilterbank();
        // The tones fall exactly on bins: 1000 Hz is 1000 * 512 / 16000 = 32, 3000 Hz is 96 and
        // 250 Hz is 8.
        const int toneBin = int(std::lround(row.hz * 512 / 16000));
        int nearest = 0;
        for (int b = 1; b < row.nMels; ++b)
            if (bank[b][toneBin] > bank[nearest][toneBin]) nearest = b;
        EXPECT_EQ(peak, nearest) << row.hz << " Hz, " << row.nMels << " bands";
        EXPECT_GT(bank[peak][toneBin], 0.0f);
        // 12 in natural logarithm is a factor of about 163000 over the floor.
        EXPECT_GT(features.values[peak * frames + middle], kLogOfDefaultFloor + 12);
    }
}

TEST(AudioMelSpectrogramTest, FrameCountsAndPadding) {
    AudioMelSpectrogram plain;
    AudioMelSpectrogram padded({.padTo = 16});
    const std::vector<float> second(16000, 0.25f);

    // (16000 + 512 - 400) / 160 + 1 = 101 frames, rounded up to 7 * 16 = 112.
    const auto whole = padded.compute(second);
    EXPECT_EQ(whole.frameCount, 101);
    EXPECT_EQ(whole.paddedFrameCount, 112);
    for (int b = 0; b < 128; ++b)
        for (int t = 101; t < 112; ++t) ASSERT_EQ(whole.values[b * 112 + t], 0.0f);
    // Values below 1 must act as 1, not divide by zero or shrink the count.
    for (int padTo : {0, 1, -3})
        EXPECT_EQ(AudioMelSpectrogram({.padTo = padTo}).compute(second).paddedFrameCount, 101);

    // Empty input is a case of its own: the centred formula would give 112 / 160 + 1 = 1 frame,
    // yet none is reported. The values still hold one all-zero padded frame, so a caller has to go
    // by frameCount.
    for (const auto& empty : {plain.compute({}), plain.computeFlat({})}) {
        EXPECT_EQ(empty.values, std::vector<float>(128, 0.0f));
        EXPECT_EQ(empty.frameCount, 0);
        EXPECT_EQ(empty.paddedFrameCount, 1);
    }
    struct Row {
        std::size_t samples;
        int frames;
    };
    // Without padding the count is (N - 400) / 160 + 1, so 400 samples make a frame although the
    // DFT takes 512, and 672 make two: 272 / 160 + 1.
    for (const Row row : {Row{400, 1}, Row{300, 0}, Row{512, 1}, Row{672, 2}})
        EXPECT_EQ(plain.computeFlat(std::vector<float>(row.samples, 0.1f), 0, Padding::prePadded).frameCount,
                  row.frames)
            << row.samples;
    // The nested form counts short input differently: 300 samples give a frame here and none
    // above. The numbers match signed division truncating towards zero: -100 / 160 + 1 = 1 and
    // -200 / 160 + 1 = 0.
    for (const Row row : {Row{300, 1}, Row{200, 0}, Row{560, 2}})
        EXPECT_EQ(plain.computeNested(std::vector<float>(row.samples, 0.1f)).frameCount, row.frames)
            << row.samples;
    // Without frames the outer vector is empty as well, so values[0] must not be read before
    // frameCount is checked.
    EXPECT_TRUE(plain.computeNested(std::vector<float>(200, 0.1f)).values.empty());
}

TEST(AudioMelSpectrogramTest, ComputeFlatFillsRequestedFramesPastTheSignalWithTheFloor) {
    AudioMelSpectrogram mel({.padTo = 8});
    const auto x = sine(440, 16000, 1600);
    const auto natural = mel.computeFlat(x);  // 11 frames
    const auto longer = mel.computeFlat(x, 0, Padding::center, natural.frameCount + 6);
    ASSERT_EQ(longer.frameCount, 17);
    EXPECT_EQ(longer.paddedFrameCount, 24);
    // Asking for more frames must leave the natural ones unchanged to the last bit.
    EXPECT_TRUE(std::equal(natural.values.begin(), natural.values.begin() + 11 * 128, longer.values.begin()));
    // The padded signal is 1600 + 512 = 2112 samples long and frame 14 starts at 14 * 160 = 2240.
    for (int t = 14; t < 17; ++t)  // wholly past the padded signal
        for (int b = 0; b < 128; ++b) ASSERT_EQ(longer.values[t * 128 + b], kLogOfDefaultFloor);
    // Requested frames read the floor, while those added by rounding 17 up to 24 are zeros.
    for (int t = 17; t < 24; ++t)
        for (int b = 0; b < 128; ++b) ASSERT_EQ(longer.values[t * 128 + b], 0.0f);
    // A requested count of 0 is honoured and not taken for an absent one.
    EXPECT_EQ(mel.computeFlat(x, 0, Padding::center, 0).frameCount, 0);
}

// The framing rules of computeFlat at their edges: frame counts of both padding modes, the
// padded frames, frames past the signal in both log modes, and the pre-emphasis carried in.
TEST(AudioMelSpectrogramTest, ComputeFlatFramingAtItsEdges) {
    struct Count {
        Padding padding;
        std::size_t samples;
        int frames;
    };
    AudioMelSpectrogram mel;  // nFFT 512, window 400, hop 160
    // 50 samples more add a frame when centred: 16112 / 160 + 1 = 101, but 16162 / 160 + 1 = 102.
    for (const Count row : {Count{Padding::prePadded, 412, 1}, Count{Padding::prePadded, 300, 0},
                            Count{Padding::center, 16000, 101}, Count{Padding::center, 16050, 102}}) {
        const auto features = mel.computeFlat(std::vector<float>(row.samples, 0.1f), 0, row.padding);
        EXPECT_EQ(features.frameCount, row.frames) << row.samples;
        EXPECT_EQ(features.paddedFrameCount, std::max(row.frames, 1)) << row.samples;
        EXPECT_EQ(features.values.size(), std::size_t(std::max(row.frames, 1)) * 128) << row.samples;
        if (row.frames == 0) {
            EXPECT_EQ(features.values, std::vector<float>(128, 0.0f));
        }
    }

    AudioMelSpectrogram padded({.nMels = 8, .padTo = 4});
    // 688 samples would give (688 + 112) / 160 + 1 = 6 frames by themselves; the requested 5 cuts
    // the last one off.
    const auto five = padded.computeFlat(std::vector<float>(5 * 160 - 512 + 400, 0.3f), 0, Padding::center, 5);
    EXPECT_EQ(five.frameCount, 5);
    EXPECT_EQ(five.paddedFrameCount, 8);
    // Tells real frames from padding by exact zero, which works because none of this signal's
    // logarithms is exactly 0.
    for (int t = 0; t < 8; ++t)
        for (int b = 0; b < 8; ++b) EXPECT_EQ(five.values[t * 8 + b] == 0.0f, t >= 5) << t << "," << b;

    // A frame that holds no sample reads the floor's logarithm in either log mode.
    for (auto mode : {AudioMelSpectrogram::LogFloorMode::additive, AudioMelSpectrogram::LogFloorMode::clamped}) {
        AudioMelSpectrogram floored({.nMels = 8, .logFloorMode = mode});
        // Six frames are requested where 512 samples hold one; frame 5 starts at 800, past the
        // end.
        const auto past = floored.computeFlat(std::vector<float>(512, 0.3f), 0, Padding::prePadded, 6);
        for (int b = 0; b < 8; ++b) EXPECT_FLOAT_EQ(past.values[5 * 8 + b], kLogOfDefaultFloor);
    }

    // Pre-emphasis: y[0] = x[0] - 0.97 × the last sample before the block, y[i] = x[i] - 0.97 x[i-1];
    // the same features as the emphasised block given to an object without pre-emphasis.
    const auto x = ramp(900);
    std::vector<float> emphasised(x.size());
    emphasised[0] = 0.5f * -0.97f + x[0];
    EXPECT_FLOAT_EQ(emphasised[0], x[0] - 0.485f);
    // Reads x and writes another vector, since each step needs the previous sample before
    // emphasis.
    for (std::size_t i = 1; i < x.size(); ++i) emphasised[i] = x[i - 1] * -0.97f + x[i];
    AudioMelSpectrogram plain({.nMels = 8, .preemph = 0});
    AudioMelSpectrogram emphasis({.nMels = 8, .preemph = 0.97f});
    for (auto padding : {Padding::center, Padding::prePadded}) {
        // Compared exactly, so the loop above must round just as the class does; reordering its
        // arithmetic could break this.
        EXPECT_EQ(emphasis.computeFlat(x, 0.5f, padding).values, plain.computeFlat(emphasised, 0, padding).values);
        // With a coefficient of 0 the carried-in sample has no influence, whatever its value.
        EXPECT_EQ(plain.computeFlat(x, 0.5f, padding).values, plain.computeFlat(x, -3, padding).values);
    }
}

// Rebuilds each frame through the public single-frame calls and expects identical floats from the
// nested form.
TEST(AudioMelSpectrogramTest, ComputeNestedIsUnpaddedAndUnemphasised) {
    AudioMelSpectrogram mel({.nMels = 6, .nFFT = 32, .hopLength = 8, .winLength = 20});
    const auto x = ramp(60);
    const auto nested = mel.computeNested(x);
    ASSERT_EQ(nested.frameCount, 6);  // (60 - 20) / 8 + 1
    ASSERT_EQ(nested.values.size(), 1u);
    ASSERT_EQ(nested.values[0].size(), 6u);
    for (int t = 0; t < 6; ++t) {
        std::vector<float> frame(32, 0.0f);
        // The window sits at the start of the DFT frame with 12 zeros behind it, not centred. A
        // shift changes only the phases in theory, but the exact comparison below also depends on
        // the rounding.
        for (int j = 0; j < 20; ++j) frame[j] = x[t * 8 + j] * mel.hannWindow()[j];
        const auto energies = mel.applyFilterbank(mel.powerSpectrum(frame));
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(nested.values[0][b][t], std::log(energies[b] + 5.9604645e-08f));
    }
}

// The scratch frame is transformed as it stands, with no window applied: eight ones sum to 8,
// whose square is the 64 in bin 0, and a window would leak power into bin 1.
TEST(AudioMelSpectrogramTest, PowerSpectrumOfTheScratchFrame) {
    AudioMelSpectrogram mel({.nFFT = 8, .winLength = 8});
    std::fill(mel.frame().begin(), mel.frame().end(), 1.0f);  // a constant: all power in bin 0
    mel.computePowerSpectrum();
    EXPECT_EQ(std::vector<float>(mel.powerSpec().begin(), mel.powerSpec().end()),
              (std::vector<float>{64, 0, 0, 0, 0}));
    // Values past the DFT length are ignored, here the two nines.
    EXPECT_EQ(mel.powerSpectrum(std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1, 9, 9}), mel.powerSpectrum(std::vector<float>(8, 1.0f)));
    // An empty spectrum gives zero energies, not logarithms, one for each of the 128 default
    // bands.
    EXPECT_EQ(mel.applyFilterbank(std::vector<float>{}), std::vector<float>(128, 0.0f));
}

// A periodic window of n points is the symmetric one of n + 1 without its last point, hence the
// same first four values for lengths 5 and 4.
TEST(AudioMelSpectrogramTest, HannWindows) {
    const auto symmetric = AudioMelSpectrogram::makeHannWindow(5, false);
    const auto periodic = AudioMelSpectrogram::makeHannWindow(4, true);
    const std::vector<float> expectedSymmetric{0, 0.5f, 1, 0.5f, 0}, expectedPeriodic{0, 0.5f, 1, 0.5f};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(symmetric[i], expectedSymmetric[i], 1e-6);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(periodic[i], expectedPeriodic[i], 1e-6);
    EXPECT_TRUE(AudioMelSpectrogram::makeHannWindow(0, false).empty());
    // The symmetric formula divides by length - 1, which is 0 for one point, so 1 is the special
    // value; the periodic one divides by the length and gives 0.
    EXPECT_EQ(AudioMelSpectrogram::makeHannWindow(1, false), std::vector<float>{1.0f});
    EXPECT_EQ(AudioMelSpectrogram::makeHannWindow(1, true), std::vector<float>{0.0f});
}

TEST(AudioMelSpectrogramTest, FilterbankTrianglesOnTheSlaneyScale) {
    // One band from 0 to 1 kHz (the linear part of the scale): edges 0, 500 and 1000 Hz, and with
    // 16 bins of 62.5 Hz the centre falls exactly on bin 8.
    const auto one = AudioMelSpectrogram::makeMelFilterbank(32, 1, 2000, 0, 1000);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 17u);
    EXPECT_NEAR(one[0][8], 2.0f / 1000, 1e-9);  // the centre bin weighs the band's scale
    EXPECT_EQ(one[0][0], 0.0f);
    EXPECT_EQ(one[0][16], 0.0f);                 // the upper edge
    // Bins 4 and 12 lie at 250 and 750 Hz, halfway up and down the triangle, so they weigh half of
    // 2 / 1000.
    EXPECT_NEAR(one[0][4], 1.0f / 1000, 1e-7);
    EXPECT_NEAR(one[0][12], 1.0f / 1000, 1e-7);

    // Above 1 kHz the scale is logarithmic: band centres are evenly spaced in ln(Hz) there.
    const auto bank = AudioMelSpectrogram::makeMelFilterbank(4096, 40, 16000, 0, 8000);
    // Centres are read off as peak bins and so are rounded to steps of 16000 / 4096 = 3.9 Hz,
    // which the tolerances below have to absorb.
    std::vector<double> centres;
    for (const auto& row : bank)
        centres.push_back((std::max_element(row.begin(), row.end()) - row.begin()) * 16000.0 / 4096);
    EXPECT_NEAR(std::log(centres[39] / centres[38]), std::log(centres[30] / centres[29]), 0.01);
    // These four bands lie in the linear part, where centres are evenly spaced in Hz. Each may be
    // off by half a bin, 1.95 Hz, and four such errors add up to 7.8.
    EXPECT_NEAR(centres[10] - centres[9], centres[5] - centres[4], 8.0);
}

TEST(AudioMelSpectrogramTest, FilterbankTrianglesUnnormalizedAndOnTheHtkScale) {
    // The Slaney band above without its area scale peaks at 1.
    const auto plain = AudioMelSpectrogram::makeMelFilterbank(32, 1, 2000, 0, 1000,
                                                              AudioMelSpectrogram::MelScale::slaney, false);
    EXPECT_NEAR(plain[0][8], 1.0f, 1e-6);
    EXPECT_NEAR(plain[0][4], 0.5f, 1e-6);
    // One HTK band from 0 to 1 kHz: its centre is where 2595 log10(1 + f / 700) is halfway.
    const double centre = 700 * (std::pow(10.0, std::log10(1 + 1000.0 / 700) / 2) - 1);  // 479.2 Hz
    const auto htk = AudioMelSpectrogram::makeMelFilterbank(32, 1, 2000, 0, 1000, AudioMelSpectrogram::MelScale::htk, false);
    // Bin 4, at 250 Hz, is on the rising side: 250 / 479.2 = 0.52.
    EXPECT_NEAR(htk[0][4], 250.0 / centre, 1e-6);
    // Bin 8, at 500 Hz, is already past the centre and on the falling side: 500 / 520.8 = 0.96.
    EXPECT_NEAR(htk[0][8], (1000.0 - 500.0) / (1000.0 - centre), 1e-6);
    EXPECT_NEAR(htk[0][16], 0.0f, 1e-9);  // the upper edge, as the scale's round trip puts it
    const auto scaled = AudioMelSpectrogram::makeMelFilterbank(32, 1, 2000, 0, 1000, AudioMelSpectrogram::MelScale::htk, true);
    EXPECT_NEAR(scaled[0][8], htk[0][8] * 2.0f / 1000, 1e-9);
}

TEST(AudioMelSpectrogramTest, ReflectionPaddingMirrorsTheSignalAtBothEnds) {
    // A ramp: reflection gives the first frame the mirrored samples that centring leaves zero.
    std::vector<float> ramp(2000);
    for (std::size_t n = 0; n < ramp.size(); ++n) ramp[n] = float(n % 50) / 50.0f;
    // Window and DFT are equally long, so no offset shifts the frames, and without pre-emphasis it
    // makes no difference whether padding or emphasis comes first.
    AudioMelSpectrogram mel({.nMels = 8, .nFFT = 64, .hopLength = 16, .winLength = 64, .preemph = 0});
    const auto reflected = mel.computeFlat(ramp, 0, AudioMelSpectrogram::PaddingMode::reflect);
    const auto centred = mel.computeFlat(ramp, 0, AudioMelSpectrogram::PaddingMode::center);
    EXPECT_EQ(reflected.frameCount, centred.frameCount);
    // 32 is half the DFT length, the amount the reflect mode adds itself; the result begins with
    // samples 32, 31 and so on down to 1, then the signal from 0.
    std::vector<float> padded = AudioMelSpectrogram::reflectPad(ramp, 32);
    const auto first = mel.computeFlat(padded, 0, AudioMelSpectrogram::PaddingMode::prePadded);
    // In frame-major order the first 8 values are frame 0, whose first half is all padding.
    for (int b = 0; b < 8; ++b) EXPECT_FLOAT_EQ(reflected.values[std::size_t(b)], first.values[std::size_t(b)]);
    EXPECT_NE(reflected.values[0], centred.values[0]);
}

TEST(AudioMelSpectrogramTest, RefusesConfigurationsWithoutFrames) {
    // Each entry spoils one field and leaves the rest at their defaults; 513 is one more than the
    // default DFT length.
    for (const Config& bad : {Config{.hopLength = 0}, Config{.winLength = 513}, Config{.nFFT = 0},
                              Config{.sampleRate = 0}, Config{.nMels = -1}, Config{.winLength = -1}})
        EXPECT_THROW(AudioMelSpectrogram{bad}, std::invalid_argument);
    // An odd DFT length is accepted. Its padding is 200 on each side, 400 and not 401 in all,
    // which gives 1599 / 160 + 1 = 10 frames.
    AudioMelSpectrogram odd({.nMels = 10, .nFFT = 401, .winLength = 401});
    EXPECT_EQ(odd.compute(sine(1000, 16000, 1600)).frameCount, (1600 + 400 - 401) / 160 + 1);
}

}  // namespace
}  // namespace velomir
