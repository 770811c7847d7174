/*
 * Checks both halves of stop detection on short phrases: what `stopCommand` returns for heard
 * speech, and when `isEcho` finds a phrase in the text being read. The echo cases go from no
 * position, which searches the whole text, to positions inside, before and after a longer text.
 */
#include "Sources/Quendra/ReadAloud/StopPhrase.hpp"

#include <gtest/gtest.h>

#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra::ReadAloud {
namespace {

TEST(StopPhrase, FindsTheStopPhraseAsHeard) {
    // The command word in force is one of the accepted spellings, so it is fixed here to keep the
    // user's setting out of the results.
    CommandWord::ScopedOverride word("power");
    struct Row { const char* heard; const char* phrase; };
    const Row rows[] = {
        {"power stop", "power stop"},
        {"Power stop.", "power stop"},
        {"Power, stop.", "power stop"},
        {"Tower stop.", "tower stop"},
        {"PowerStop.", "powerstop"},
        {"Power stop now, please.", "power stop"},
        {"and the reading went on like this Power stop.", "power stop"},
        {"you want quiet just say Tower. Stop", "tower stop"},
    };
    for (const auto& row : rows) EXPECT_EQ(stopCommand(row.heard, "Power"), row.phrase) << row.heard;
    // The fourth contains the phrase but ends in "the"; only the end of what was heard counts.
    for (const char* heard : {"Power.", "Stop.", "Power, what time is it?", "just say power stop means stop and the", ""})
        EXPECT_EQ(stopCommand(heard, "Power"), std::nullopt) << heard;
    EXPECT_EQ(stopCommand("Power stop.", ""), std::nullopt);
}

TEST(StopPhrase, AnEchoIsThePhraseInTheTextNearTheVoice) {
    const std::string reading = "To end a read, say power stop. It stops at once.";
    // "tower" and "power" both occur, but no "stop" follows either, so a like-sounding word alone
    // is no echo.
    EXPECT_FALSE(isEcho("power stop",
                        "Here is the newest post. It talks about the tower and how much power the new chip uses.",
                        std::nullopt));
    EXPECT_TRUE(isEcho("To end a read, say power stop.", reading, std::nullopt));
    EXPECT_TRUE(isEcho("Power stop.", reading, std::nullopt));
    EXPECT_TRUE(isEcho("tower stop", "When you want quiet, just say power. Stop means stop, and the reading ends.",
                       std::nullopt));
    EXPECT_FALSE(isEcho("", reading, std::nullopt));

    std::string longer = reading;
    // Makes the text 48 + 20 × 41 = 868 units long, with the phrase in the first 30. At 848 the
    // window starts at 448 and misses it; at 30 it covers 0 to 180.
    for (int i = 0; i < 20; ++i) longer += " The weather stays mild over the weekend.";  // 41 units each
    const long length = long(longer.size());  // ASCII: bytes are UTF-16 units
    EXPECT_FALSE(isEcho("Power stop.", longer, length - 20));
    EXPECT_TRUE(isEcho("Power stop.", longer, 30));
    EXPECT_TRUE(isEcho("Power stop.", longer, -5));  // an unknown place near the start
    EXPECT_FALSE(isEcho("Power stop.", longer, length + 500));  // past the end: the window ends there
}

}  // namespace
}  // namespace quendra::ReadAloud
