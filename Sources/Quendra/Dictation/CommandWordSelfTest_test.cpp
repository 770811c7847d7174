/*
 * Runs the whole suite with its output captured and checks its result, its lines and the override
 * it leaves behind.
 */
#include "Sources/Quendra/Dictation/CommandWordSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(CommandWordSelfTestTest, SelfTestPassesAndPrintsItsLines) {
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(CommandWord::selfTest());
    EXPECT_NE(capture.text().find("ok   command word: quenny comma is a comma\n"), std::string::npos);
    // The summary has to come last, so a check printed after it fails here.
    EXPECT_TRUE(capture.text().ends_with("ok   command word: all passed\n")) << capture.text();
    EXPECT_EQ(capture.text().find("FAIL"), std::string::npos) << capture.text();
    EXPECT_FALSE(CommandWord::override());
}

}  // namespace
}  // namespace quendra
