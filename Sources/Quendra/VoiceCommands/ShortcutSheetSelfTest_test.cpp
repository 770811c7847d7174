/*
 * Runs the sheet's self-test under GoogleTest and expects success as well as a few chosen lines in
 * the captured output, so a suite that skipped those checks would not pass.
 */
#include "Sources/Quendra/VoiceCommands/ShortcutSheetSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(ShortcutSheetSelfTest, PassesWithTheCommandWordPower) {
    // Set before selfTest(), whose expected texts spell the command word out; it lasts until the
    // test ends.
    CommandWord::ScopedOverride power("Power");
    SelfTest::OutputCapture output;
    const bool passed = ShortcutSheet::selfTest();
    EXPECT_TRUE(passed) << output.text();
    for (const char* line : {"ok   shortcuts: groups (public build)\n",
                             "ok   shortcuts: menu keys are the real menu's Ctrl keys (but Quit)\n",
                             "ok   shortcuts: tip: word-notices.json from before it still loads\n",
                             "ok   shortcuts: bt tip: Not now or faded: again on the 5th slow start, not before\n",
                             "ok   shortcuts: search “send”\n", "Shortcut sheet checks passed.\n"})
        EXPECT_NE(output.text().find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace quendra
