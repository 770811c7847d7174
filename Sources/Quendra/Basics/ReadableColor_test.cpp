// Text colours against their background: the guidelines' ratios, and colours moved until they read.
#include "Sources/Quendra/Basics/ReadableColor.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(ReadableColor, TheContrastRatioIsTheGuidelinesOne) {
    // Black has luminance 0 and white 1, so this is (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-6);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-6);
    EXPECT_NEAR(contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);  // the lightest grey that reads on white
    EXPECT_NEAR(contrastRatio(QColor(0, 0, 0, 0), Qt::white), 1.0, 1e-6);   // transparent: the background itself
}

TEST(ReadableColor, AColourThatDoesNotReadIsMovedUntilItDoesAndOneThatReadsStays) {
    const struct {
        const char* what;
        QColor text, background;
        bool moved;
    } rows[] = {
        {"Fusion's highlight on a light window", QColor("#308cc6"), QColor("#efefef"), true},
        {"orange on white", QColor::fromRgbF(0.76f, 0.486f, 0.055f), Qt::white, true},
        {"faint white on a dark window", QColor::fromRgbF(1, 1, 1, 0.3f), QColor("#2a2a2a"), true},
        {"dark grey on white", QColor::fromRgbF(0.2f, 0.2f, 0.2f), Qt::white, false},
        {"light grey on a dark window", QColor::fromRgbF(0.82f, 0.82f, 0.82f), QColor("#2a2a2a"), false},
    };
    for (const auto& row : rows) {
        // The translucent row is first flattened over its background, so what comes back for it is
        // an opaque colour.
        const QColor shown = readableOn(row.text, row.background);
        EXPECT_GE(contrastRatio(shown, row.background), readableContrast) << row.what;
        // readableOn searches for the smallest move that reaches the ratio, so a moved colour ends
        // just above 4.5. The 0.1 leaves room for rounding to eight bits a channel; a plain jump
        // to black or white would fail here.
        if (row.moved) EXPECT_LT(contrastRatio(shown, row.background), readableContrast + 0.1) << row.what << ": moved too far";
        else EXPECT_EQ(shown, row.text) << row.what;
        // Checks the table itself: a row may say it is moved exactly when its own colour starts
        // below 4.5, so a mislabelled row fails too.
        EXPECT_EQ(contrastRatio(row.text, row.background) < readableContrast, row.moved) << row.what;
    }
}

}  // namespace
}  // namespace quendra
