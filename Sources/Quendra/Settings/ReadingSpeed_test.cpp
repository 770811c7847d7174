/*
 * Checks the reading speeds from three sides: their texts and rates, the reading of stored names,
 * and the measured effect of the stretch on a tone. The stretch test takes its rates from
 * multiplier, so changing a rate there also changes the length expected here.
 */
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quendra {
namespace {

constexpr ReadingSpeed kSpeeds[] = {ReadingSpeed::slower, ReadingSpeed::normal, ReadingSpeed::fast,
                                    ReadingSpeed::fastest};

TEST(ReadingSpeed, TitlesTextsAndRatesRiseInPickerOrder) {
    std::string titles, texts;
    // Joining the results with blanks checks order and wording in one comparison.
    for (const auto speed : kSpeeds) {
        titles += (titles.empty() ? "" : " ") + std::string(title(speed));
        texts += (texts.empty() ? "" : " ") + multiplierText(multiplier(speed));
    }
    EXPECT_EQ(titles, "Slower Normal Fast Fastest");
    EXPECT_EQ(texts, "0.85\u00d7 1\u00d7 1.15\u00d7 1.3\u00d7");
    EXPECT_EQ(caption(ReadingSpeed::normal), "Normal speed (1\u00d7). For both voices.");
    EXPECT_EQ(caption(ReadingSpeed::fastest), "1.3\u00d7 Normal speed. For both voices.");
    EXPECT_EQ(multiplierText(2.0), "2\u00d7");

    // The system voice keeps its own default at normal; the others rise around it (0.5).
    EXPECT_FALSE(systemRate(ReadingSpeed::normal));
    // Dereferencing relies on these three speeds having a rate; normal has none.
    EXPECT_FLOAT_EQ(*systemRate(ReadingSpeed::slower), 0.36f);
    EXPECT_FLOAT_EQ(*systemRate(ReadingSpeed::fast), 0.53f);
    EXPECT_FLOAT_EQ(*systemRate(ReadingSpeed::fastest), 0.55f);
}

// "faster" is not a raw name yet must give fastest, and an unknown text such as "warp" must fall
// back to normal.
TEST(ReadingSpeed, StoredTextsIncludingTheFiveStepVersionsReadBack) {
    struct Case {
        std::optional<std::string> stored;
        ReadingSpeed speed;
    };
    for (const auto& [stored, speed] : std::vector<Case>{{std::nullopt, ReadingSpeed::normal},
                                                         {"normal", ReadingSpeed::normal},
                                                         {"slower", ReadingSpeed::slower},
                                                         {"faster", ReadingSpeed::fastest},
                                                         {"fastest", ReadingSpeed::fastest},
                                                         {"warp", ReadingSpeed::normal}})
        EXPECT_EQ(readingSpeedFromStored(stored), speed) << stored.value_or("(nothing)");
}

// Half a second of tone plays in 0.5 / multiplier seconds at every step, and the stretch delays
// its first sound by less than 70 ms (40 ms at the fastest step) against the plain tone.
TEST(ReadingSpeed, TheStretchPlaysAToneInItsShareOfTheTimeWithoutALateStart) {
    // Rate 1 bypasses the stretcher, so this is the baseline for the delay. The sine's first
    // sample is zero and its second is already above the sound threshold, so the first sound comes
    // at 1/24000 s.
    const auto plain = stretchedLength(1.0, 0.5);
    EXPECT_NEAR(plain.length, 0.5, 0.001);
    EXPECT_LT(plain.firstSound, 0.001);
    for (const auto speed : kSpeeds) {
        const double rate = multiplier(speed);
        const auto measured = stretchedLength(rate, 0.5);
        // At 0.85 the half second should last about 0.588 s, at 1.3 about 0.385 s.
        EXPECT_NEAR(measured.length, 0.5 / rate, 0.05) << rate;
        EXPECT_LT(measured.firstSound - plain.firstSound, speed == ReadingSpeed::fastest ? 0.040 : 0.070) << rate;
        EXPECT_GE(measured.firstSound, 0) << rate;
    }
    EXPECT_NEAR(stretchedLength(1.3, 0.5).length, 0.385, 0.05);

    // A tone of zero seconds has no samples, so no sound is found and the result keeps its
    // defaults.
    const auto silent = stretchedLength(1.3, 0);
    EXPECT_EQ(silent.firstSound, -1);
    EXPECT_EQ(silent.length, 0);
    // Minus one second gives a negative frame count and NAN a count that is not finite; both are
    // refused before any samples are allocated.
    EXPECT_THROW(stretchedLength(1.0, -1), std::invalid_argument);
    EXPECT_THROW(stretchedLength(1.0, NAN), std::invalid_argument);
}

}  // namespace
}  // namespace quendra
