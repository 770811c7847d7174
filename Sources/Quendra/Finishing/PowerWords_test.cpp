#include "Sources/Quendra/Finishing/PowerWords.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(PowerWordsTest, VocabularyIsSortedLongestFirst) {
    const auto& rows = PowerWords::vocabulary();
    EXPECT_EQ(rows.size(), 152u);
    EXPECT_EQ(PowerWords::maxPhraseWords(), 4u);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].words.size(), rows[i].words.size());
    auto found = PowerWords::action({"open", "straight", "single", "quote", "now"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 4u);
    EXPECT_EQ(found->second, (PowerWords::Action{PowerWords::Action::Kind::pair, {},
                                                 PowerWords::Pair::straightSingleQuotes, PowerWords::Side::open}));
}

TEST(PowerWordsTest, ActionPhrases) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"open quote hello world", true}, {"open bracket", true}, {"Comma.", true},
        {"New-line please", true}, {"Power is out again", false}, {"", false}, {"privacy on", false}};
    for (const auto& [text, want] : cases) EXPECT_EQ(PowerWords::isActionPhrase(text), want) << text;
}

}  // namespace
}  // namespace quendra
