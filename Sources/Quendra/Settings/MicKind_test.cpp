/*
 * Checks that the order of microphone kinds comes out complete whether the stored names repeat,
 * are unknown or are absent.
 */
#include "Sources/Quendra/Settings/MicKind.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(MicKindTest, OrderAlwaysHoldsTheFourKinds) {
    using K = MicKind;
    using V = std::vector<MicKind>;
    EXPECT_EQ(MicKindOrder::order(std::vector<std::string>{"usb", "usb", "banana"}),
              (V{K::usb, K::headphones, K::display, K::builtIn}));
    EXPECT_EQ(MicKindOrder::order(std::nullopt), (V{K::headphones, K::usb, K::display, K::builtIn}));
    // "Display" is dropped because names match by exact case, so display takes its place from the
    // third name.
    EXPECT_EQ(MicKindOrder::order(std::vector<std::string>{"builtIn", "Display", "display"}),
              (V{K::builtIn, K::display, K::headphones, K::usb}));
}

}  // namespace
}  // namespace quendra
