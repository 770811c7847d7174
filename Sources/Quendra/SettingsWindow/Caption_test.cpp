/*
 * Checks a caption against a plain label's font, and that long text stays whole when narrow.
 */
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/WrappingCheck.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(Caption, WrapsWithoutCuttingItsHeightInASmallerFont) {
    // Qt needs its application object before a widget is made.
    testing::offscreenQtApplication();
    auto* caption = new Caption(testing::longWrappingText);
    EXPECT_LT(caption->font().pointSizeF(), QLabel().font().pointSizeF());
    EXPECT_TRUE(testing::showsWholeTextWhenNarrow(caption));
}

}  // namespace
}  // namespace quendra
