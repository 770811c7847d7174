#include "Sources/Quendra/ReadAloud/ReplyLines.hpp"

#include <gtest/gtest.h>

namespace quendra::ReadAloud {
namespace {

TEST(ReplyLines, ShortLabelsAndLinesThatAreNoSentence) {
    for (const char* label : {"Copy", "Show more", "  Reply  "}) EXPECT_TRUE(isShortLabel(label)) << label;
    for (const char* text : {"Copy.", "Branch: main", "Show me more", "Abcdefghijklmnopqrstu"})
        EXPECT_FALSE(isShortLabel(text)) << text;

    EXPECT_FALSE(isNotSentence("It works. Ship it", true));
    EXPECT_TRUE(isNotSentence("Ana 14:03 Replying to", false));  // one word with letters
    EXPECT_TRUE(isNotSentence("one two three four", false));
    EXPECT_FALSE(isNotSentence("one two three four five", false));
    EXPECT_FALSE(isNotSentence("abcdefghij abcdefghij abcdefghij abcdefghij", false));  // 43 characters
    EXPECT_TRUE(isNotSentence("a b c d e f g h i j", true));
    EXPECT_FALSE(isNotSentence("a b c d e f g h i j k", true));
}

TEST(ReplyLines, ChipsHoldOneTokenMarkedByItsCharactersOrItsClass) {
    const std::vector<std::string> none, chip{"tag", "status-chip"};
    for (const char* line : {"Branch: main/fix", "Commit: 08e4eab", "Build: v1.2", "Env: prod_eu"})
        EXPECT_TRUE(isChipLine(line, none)) << line;
    EXPECT_FALSE(isChipLine("Status: merged", none));
    EXPECT_TRUE(isChipLine("Status: merged", chip));
    EXPECT_FALSE(isChipLine("Next: review the change", chip));
    EXPECT_FALSE(isChipLine("Status: ", chip));
    EXPECT_FALSE(isChipLine("merged", chip));
}

TEST(ReplyLines, ClippingKeepsTheNewestLinesWithLetters) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "Line " + std::to_string(100 + i) + " " + std::string(40, 'x') + "\n";  // 49 each
    text += "12:03\n---\n";
    const std::string clipped = clippedReplyText(text);
    EXPECT_LE(clipped.size(), kMostReplyCharacters);
    EXPECT_GT(clipped.size(), kMostReplyCharacters - 50);
    EXPECT_TRUE(clipped.ends_with("Line 139 " + std::string(40, 'x')));
    EXPECT_EQ(clipped.find("Line 100"), std::string::npos);
    EXPECT_EQ(clipped.find("12:03"), std::string::npos);

    const std::string huge(2000, 'a');
    EXPECT_EQ(clippedReplyText("short\n" + huge), huge);
    EXPECT_EQ(clippedReplyText("one\r\n\r\ntwo\u2028three"), "one\ntwo\nthree");
}

}  // namespace
}  // namespace quendra::ReadAloud
