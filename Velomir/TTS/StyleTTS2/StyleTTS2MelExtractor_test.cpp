// The StyleTTS2 reference mel: frame counts, the frame of padding alone, the layout band by
// band, the window and the filterbank's reach.
#include "Velomir/TTS/StyleTTS2/StyleTTS2MelExtractor.hpp"

#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

namespace velomir {
namespace {

TEST(StyleTTS2MelExtractor, CountsOneFramePerHopPlusOne) {
    StyleTTS2MelExtractor extractor;
    for (const auto& [samples, frames] : {std::pair{24000, 81}, {299, 1}, {300, 2}, {1, 1}}) {
        const auto mel = extractor.extract(std::vector<float>(std::size_t(samples), 0.1f));
        EXPECT_EQ(mel.frames, frames) << samples;
        EXPECT_EQ(mel.values.size(), std::size_t(80 * frames)) << samples;
    }
}

TEST(StyleTTS2MelExtractor, NothingGivesOneFrameOfTheFloor) {
    StyleTTS2MelExtractor extractor;
    const auto mel = extractor.extract({});
    ASSERT_EQ(mel.frames, 1);
    const float floor = (std::log(1e-5f) + 4.0f) / 4.0f;
    EXPECT_NEAR(floor, -1.8782f, 1e-4f);
    for (const float value : mel.values) EXPECT_FLOAT_EQ(value, floor);
}

TEST(StyleTTS2MelExtractor, LaysBandsOutOneAfterAnother) {
    // A 1 kHz tone: every frame's loudest band is the same, and band-major order keeps a band's
    // frames together.
    std::vector<float> tone(3000);
    for (std::size_t n = 0; n < tone.size(); ++n) tone[n] = float(std::sin(2 * std::numbers::pi * 1000.0 * double(n) / 24000.0));
    StyleTTS2MelExtractor extractor;
    const auto mel = extractor.extract(tone);
    ASSERT_EQ(mel.frames, 11);
    const auto loudest = [&](int frame) {
        int best = 0;
        for (int band = 1; band < 80; ++band)
            if (mel.values[std::size_t(band * mel.frames + frame)] > mel.values[std::size_t(best * mel.frames + frame)]) best = band;
        return best;
    };
    for (int frame = 4; frame <= 6; ++frame) EXPECT_EQ(loudest(frame), loudest(5)) << frame;  // frames inside the tone
    // The filterbank is laid out for 16 kHz: 1 kHz of audio sampled at 24 kHz reads as 667 Hz.
    const auto& bank = extractor.spectrogram().melFilterbank();
    int expectedBand = 0;
    for (int band = 0; band < 80; ++band)
        if (bank[std::size_t(band)][85] > bank[std::size_t(expectedBand)][85]) expectedBand = band;  // bin 85 ≈ 667 Hz
    EXPECT_NEAR(loudest(5), expectedBand, 1);
}

TEST(StyleTTS2MelExtractor, WindowAndFilterbankSpanTheFrame) {
    StyleTTS2MelExtractor extractor;
    const auto& spectrogram = extractor.spectrogram();
    const auto& window = spectrogram.hannWindow();
    ASSERT_EQ(window.size(), 1200u);
    EXPECT_EQ(window[0], 0.0f);
    EXPECT_FLOAT_EQ(window[600], 1.0f);
    EXPECT_GT(window[1199], 0.0f);  // periodic
    const auto& bank = spectrogram.melFilterbank();
    ASSERT_EQ(bank.size(), 80u);
    ASSERT_EQ(bank[0].size(), 1025u);
    for (const auto& band : bank) EXPECT_EQ(band[0], 0.0f);
    EXPECT_GT(bank[0][1], 0.0f);       // band 0 starts at 0 Hz
    EXPECT_GT(bank[79][1023], 0.0f);   // band 79 ends at 8 kHz
}

}  // namespace
}  // namespace velomir
