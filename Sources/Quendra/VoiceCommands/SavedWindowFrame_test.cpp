/*
 * Checks the text form of a window frame, the choice whether a saved frame is used again, and a
 * live window that loads its frame and saves it as it moves. The first two tests work on plain
 * values; the last needs an application and a memory store.
 */
#include "Sources/Quendra/VoiceCommands/SavedWindowFrame.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(SavedWindowFrame, ReadsOnlyFourWholeNumbersWithASize) {
    EXPECT_EQ(SavedWindowFrame::encode(QRect(-40, 30, 600, 680)), "-40 30 600 680");
    struct Case {
        const char* text;
        std::optional<QRect> frame;
    };
    // Each refused text breaks the form in one way: a number short, a number too many, no width, a
    // double space, trailing letters, nothing at all.
    const Case cases[] = {
        {"-40 30 600 680", QRect(-40, 30, 600, 680)},
        {"10 20 600", std::nullopt},
        {"10 20 600 680 5", std::nullopt},
        {"10 20 0 680", std::nullopt},
        {"10  20 600 680", std::nullopt},
        {"10 20 600 680px", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SavedWindowFrame::decode(c.text), c.frame) << c.text;
}

TEST(SavedWindowFrame, AFrameOffEveryScreenIsNotRestored) {
    // The second screen covers x 1920 to 3199, so x 2000 is on it; y 1100 lies below the first,
    // whose last row is 1079.
    const std::vector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(SavedWindowFrame::restorable("2000 100 600 680", screens), QRect(2000, 100, 600, 680));
    EXPECT_EQ(SavedWindowFrame::restorable("-30000 100 600 680", screens), std::nullopt);
    EXPECT_EQ(SavedWindowFrame::restorable("100 1100 600 680", screens), std::nullopt);
    EXPECT_EQ(SavedWindowFrame::restorable(std::nullopt, screens), std::nullopt);
    EXPECT_EQ(SavedWindowFrame::restorable("100 100 600 680", {}), std::nullopt);
}

TEST(SavedWindowFrame, AWindowComesBackWhereItWasAndSavesWhereItGoes) {
    testing::offscreenQtApplication();
    MemoryStore store;
    store.set(DefaultsValue("40 30 560 500"), "frame");
    QWidget window;
    window.resize(600, 680);
    SavedWindowFrame::keep(window, store, "frame");
    EXPECT_EQ(window.geometry(), QRect(40, 30, 560, 500));
    window.show();
    window.setGeometry(50, 60, 620, 640);
    // Delivers pending move and resize events before the store is read.
    QApplication::processEvents();
    EXPECT_EQ(store.string("frame"), SavedWindowFrame::encode(window.geometry()));
    EXPECT_EQ(store.string("frame"), "50 60 620 640");

    store.set(DefaultsValue("-30000 30 560 500"), "far");
    QWidget far;
    far.resize(600, 680);
    SavedWindowFrame::keep(far, store, "far");
    // The refused frame leaves the size set before keep, not 560 by 500.
    EXPECT_EQ(far.size(), QSize(600, 680));
    EXPECT_GT(far.x(), -30000);
}

}  // namespace
}  // namespace quendra
