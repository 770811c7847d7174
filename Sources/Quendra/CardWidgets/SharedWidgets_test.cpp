/*
 * Checks the symbol lines, the problem box, the level meter and the card without a visible screen.
 * Each test asks for the offscreen application first, because Qt can't create a widget before an
 * application object exists.
 */
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/CardWidgets/Card.hpp"
#include "Sources/Quendra/CardWidgets/LevelMeter.hpp"
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"
#include "Sources/Quendra/CardWidgets/Problem.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/Basics/WrappingCheck.hpp"

#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

namespace quendra {
namespace {

TEST(SharedWidgets, LinesNameTheirSymbolAndWrapWithoutCuttingTheirHeight) {
    testing::offscreenQtApplication();
    Done done("Speech model ready.");
    EXPECT_EQ(done.text(), "Speech model ready.");
    EXPECT_EQ(done.symbolName(), "checkmark.circle.fill");
    Working working("Loading the speech model…");
    // The empty name is what makes this line show the turning indicator.
    EXPECT_EQ(working.symbolName(), "");
    working.setText("Checking for the speech model…");
    EXPECT_EQ(working.text(), "Checking for the speech model…");

    EXPECT_EQ(Warning(testing::longWrappingText).symbolName(), "exclamationmark.triangle.fill");
    // The check puts the widget into a column of its own, which deletes it on return. It therefore
    // has to come from `new`; a local object would be destroyed twice.
    EXPECT_TRUE(testing::showsWholeTextWhenNarrow(new Warning(testing::longWrappingText)));
    EXPECT_TRUE(testing::showsWholeTextWhenNarrow(new Problem("Your computer's lid is closed", testing::longWrappingText, Problem::Tone::warn)));
}

TEST(SharedWidgets, ProblemKeepsItsToneAndTakesOverItsButton) {
    testing::offscreenQtApplication();
    // On the heap for the same reason: `problem` becomes its parent and deletes it at the end of
    // the test.
    auto* button = new QPushButton("Try Again");
    Problem problem("The speech model couldn't download", "Check your internet connection.", Problem::Tone::bad, button);
    EXPECT_EQ(problem.tone(), Problem::Tone::bad);
    EXPECT_EQ(problem.title(), "The speech model couldn't download");
    EXPECT_EQ(problem.action(), button);
    EXPECT_EQ(button->parent(), &problem);
    EXPECT_EQ(Problem("t", "x", Problem::Tone::warn).action(), nullptr);
}

TEST(SharedWidgets, LevelMeterClampsToZeroToOne) {
    testing::offscreenQtApplication();
    LevelMeter meter;
    // Not-a-number needs its own case, because comparisons with it are false and a plain clamp
    // would let it through.
    for (auto [given, kept] : {std::pair{0.35f, 0.35f}, {1.7f, 1.0f}, {-0.2f, 0.0f},
                               {std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        meter.setLevel(given);
        EXPECT_EQ(meter.level(), kept) << given;
    }
    meter.setLevel(0.35f);
    EXPECT_EQ(meter.fillColor(), OnboardingColors::green(meter));  // a voice from exactly 0.35
    // Just below the limit; together with 0.35 above it pins down where green begins.
    meter.setLevel(0.34f);
    EXPECT_NE(meter.fillColor(), OnboardingColors::green(meter));
    Card card;
    // Grabbing makes the card paint itself, so its drawing code runs here as well.
    card.resize(100, 40);
    EXPECT_FALSE(card.grab().isNull());
}

}  // namespace
}  // namespace quendra
