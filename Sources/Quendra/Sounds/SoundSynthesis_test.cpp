/*
 * Checks the synthesized bytes without playing them: the header, lengths, levels and notes of the
 * style sounds, then the cues, the sample reader and the style catalogue. Most tests make a WAVE
 * with waveData or cueWaveData and read it back through field, peak or Sounds::samples. Many
 * expected numbers are exact, so a change to a voice, a note or the rounding shows up here.
 */
#include "Sources/Quendra/Sounds/Sounds.hpp"
#include "Sources/Quendra/Sounds/SoundStyleTexts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

// Goes from the highest byte down, undoing the low-byte-first order in which wavFile writes.
uint32_t field(const Sounds::Wave& wave, size_t offset, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | wave[offset + size_t(i)];
    return value;
}

// Undoes the division by 32767 in Sounds::samples and rounds, giving the peak as the stored
// integer.
int peak(const Sounds::Wave& wave) {
    double largest = 0;
    for (double sample : Sounds::samples(wave)) largest = std::max(largest, std::abs(sample));
    return int(std::lround(largest * 32767));
}

TEST(SoundSynthesisTest, HeaderAndLengths) {
    auto wave = Sounds::waveData(SoundStyle::chimeLow, true, false);
    // The 44 header bytes plus 2 bytes for each of 30869 samples; the RIFF length below is 8 less.
    ASSERT_EQ(wave.size(), 61782u);
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    EXPECT_EQ(field(wave, 4, 4), 61774u);
    EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(field(wave, 16, 4), 16u);
    EXPECT_EQ(field(wave, 20, 2), 1u);
    EXPECT_EQ(field(wave, 22, 2), 1u);
    EXPECT_EQ(field(wave, 24, 4), 44100u);
    EXPECT_EQ(field(wave, 28, 4), 88200u);
    EXPECT_EQ(field(wave, 32, 2), 2u);
    EXPECT_EQ(field(wave, 34, 2), 16u);
    EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
    EXPECT_EQ(field(wave, 40, 4), 61738u);

    // Each count is the voice's duration times 44100, such as 0.8 s for glassDuo's 35280.
    const std::pair<SoundStyle, size_t> lengths[] = {
        {SoundStyle::twoThree, 26460}, {SoundStyle::quickPair, 13230}, {SoundStyle::glassDuo, 35280},
        {SoundStyle::arpeggio, 33075}, {SoundStyle::marimba, 19845},   {SoundStyle::bubble, 11025},
        {SoundStyle::tap, 5292},       {SoundStyle::warm, 24255},      {SoundStyle::classic, 17640},
    };
    for (auto [style, samples] : lengths)
        EXPECT_EQ(Sounds::samples(Sounds::waveData(style, true, false)).size(), samples) << int(style);
    // The stop of twoThree has arpeggio's 0.75 s, not the 0.6 s of its own start.
    EXPECT_EQ(Sounds::samples(Sounds::waveData(SoundStyle::twoThree, false, false)).size(), 33075u);
}

TEST(SoundSynthesisTest, EveryStyleEndsOnZeroAndItsWakeVariantPeaksNearMinusThreeDecibels) {
    for (SoundStyle style : foundation::allCases<SoundStyle>()) {
        for (bool start : {true, false}) {
            auto samples = Sounds::samples(Sounds::waveData(style, start, false));
            ASSERT_FALSE(samples.empty());
            // Exact equality holds because the fade multiplies the last sample by 0.
            EXPECT_EQ(samples.back(), 0.0) << int(style);
        }
        auto wake = Sounds::waveData(style, true, true);
        // 0.7 * 32767 is 22936.9, cut to 22936. Scaling by the measured peak makes it the same for
        // every style.
        EXPECT_EQ(peak(wake), 22936) << int(style);
        // The first note begins at time 0, where the attack ramp is still 0.
        EXPECT_EQ(Sounds::samples(wake).front(), 0.0) << int(style);
    }
    const auto usual = peak(Sounds::waveData(SoundStyle::twoThree, true, false));
    EXPECT_EQ(usual, 5037);
    // The ratio of 22936 to 5037 is about 13.2 dB, so the wake variant is clearly the louder one.
    EXPECT_GT(20 * std::log10(22936.0 / usual), 10);
}

TEST(SoundSynthesisTest, SharedSoundsAreTheSameBytes) {
    EXPECT_EQ(Sounds::waveData(SoundStyle::twoThree, false, false), Sounds::waveData(SoundStyle::arpeggio, false, false));
    EXPECT_EQ(Sounds::waveData(SoundStyle::twoThree, true, false), Sounds::waveData(SoundStyle::chime, true, false));
    // Same voice and same two frequencies, but the stop plays them in reverse order.
    EXPECT_NE(Sounds::waveData(SoundStyle::chime, true, false), Sounds::waveData(SoundStyle::chime, false, false));
}

TEST(SoundSynthesisTest, NotesOfStartAndStop) {
    using Note = Sounds::Note;
    EXPECT_EQ(Sounds::notes(false, SoundStyle::chimeFourth),
              (std::vector<Note>{{523.25, 0, std::nullopt, 0}, {392, 0.11, std::nullopt, 0}}));  // the higher first
    EXPECT_EQ(Sounds::notes(true, SoundStyle::bubble), (std::vector<Note>{{420, 0, 720.0, 0.09}}));
    EXPECT_EQ(Sounds::notes(false, SoundStyle::bubble), (std::vector<Note>{{720, 0, 420.0, 0.09}}));
    EXPECT_EQ(Sounds::notes(false, SoundStyle::tap), (std::vector<Note>{{784, 0, std::nullopt, 0}}));
    EXPECT_EQ(Sounds::notes(false, SoundStyle::twoThree).size(), 3u);
    // 0.055 * 44100 is 2425.5; the cast drops the half, as waveData does when it places the note.
    EXPECT_EQ(int(Sounds::notes(true, SoundStyle::quickPair)[1].at * 44100), 2425);
}

TEST(SoundSynthesisTest, Cues) {
    EXPECT_EQ(Sounds::cueWaveData({}, Sounds::cueAmplitude).size(), 44u);
    // Tones without length add nothing, so only the header is left.
    EXPECT_EQ(Sounds::cueWaveData({{440, 0}, {880, 0}}, Sounds::cueAmplitude).size(), 44u);
    auto cleared = Sounds::samples(Sounds::cueWaveData(clearedCueNotes(), Sounds::cueAmplitude));
    ASSERT_EQ(cleared.size(), 7056u);
    EXPECT_EQ(cleared[0], 0.0);  // each note starts its sine at phase 0
    // Index 2646 is the first sample of the second tone, right after 0.06 s of the first.
    EXPECT_EQ(cleared[2646], 0.0);
    double largest = 0;
    for (double sample : cleared) largest = std::max(largest, std::abs(sample));
    // The envelope never exceeds 1, so the cue amplitude is the ceiling; the lower bound shows
    // that a tone nearly reaches it.
    EXPECT_LE(largest, 0.22);
    EXPECT_GT(largest, 0.2);
}

TEST(SoundSynthesisTest, SamplesReadOnlyWholePairsAfterTheHeader) {
    EXPECT_TRUE(Sounds::samples(Sounds::Wave(44, 0)).empty());
    // Two samples, low byte first: 0x8001 is -32767 and 0x7fff is 32767, the two ends that read
    // back as -1 and 1.
    auto wave = Sounds::wavFile({0x01, 0x80, 0xff, 0x7f}, 44100);
    wave.push_back(0x12);  // an odd byte is ignored
    EXPECT_EQ(Sounds::samples(wave), (std::vector<double>{-32767.0 / 32767, 1.0}));
}

TEST(SoundSynthesisTest, StyleCatalogue) {
    auto rows = soundStyleCatalogueRows({SoundStyle::chimeFourth, SoundStyle::softBell, SoundStyle::bubble});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (SoundStyleRow{"chimeFourth", "Gentle Fourth",
                                      "A rising fourth (G to C), like a soft \u201Cta-da\u201D. Settled and calm.", "Two-note"}));
    EXPECT_EQ(rows[1].group, "Single");
    EXPECT_EQ(rows[2].group, "Single");
    auto script = soundStylesScript(rows);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(script.rfind("const styles = [", 0), 0u);
    EXPECT_EQ(script.substr(script.size() - 3), "];\n");
    // Pins the writer's spacing around the colon and shows that the curly quotes are written as
    // they are, not as escapes.
    EXPECT_NE(script.find("\"detail\" : \"A rising fourth (G to C), like a soft \u201Cta-da\u201D."), std::string::npos);
}

}  // namespace
}  // namespace quendra
