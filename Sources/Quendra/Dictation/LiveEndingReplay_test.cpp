#include "Sources/Quendra/Dictation/LiveEndingReplay.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(LiveEndingReplayTest, TheReplaySuitePassesAndPutsTheCommandWordBack) {
    testing::TemporaryHome home;
    CommandWord::ScopedOverride word{"Kestrel"};
    SelfTest::OutputCapture output;
    EXPECT_TRUE(LiveWakePreview::replaySelfTest()) << output.text();
    EXPECT_EQ(CommandWord::override(), "Kestrel");
    EXPECT_NE(output.text().find("ok   live ending: migrated: the 16:18 recording finishes\n"), std::string::npos);
    EXPECT_TRUE(output.text().ends_with("ok   live ending: all passed\n"));
}

}  // namespace
}  // namespace quendra
