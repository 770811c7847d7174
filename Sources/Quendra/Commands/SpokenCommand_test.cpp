/*
 * Checks reading a dictation as the privacy command, mostly through tables of inputs and expected
 * results. Parsing, merging the user's phrase into the list and cutting out the command text are
 * tested apart from each other, each on plain strings without any settings.
 */
#include "Sources/Quendra/Commands/SpokenCommand.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

const SpokenCommand kPrivacy{SpokenCommand::Privacy{}};

// The default user phrase is already a built-in one, so merging it adds nothing and the built-in
// list alone is tested.
std::optional<SpokenCommand> parse(const std::string& text, const std::string& userPhrase = "privacy on",
                                   std::set<VoiceCommand> enabled = {VoiceCommand::privacy}) {
    return SpokenCommand::parse(text, enabled, {{VoiceCommand::privacy, userPhrase}},
                                SpokenCommand::builtInPrivacyPhrases());
}

TEST(SpokenCommandTest, ParseRecognizesThePrivacyCommand) {
    struct Case { const char* text; const char* userPhrase; bool privacy; };
    // The second column is the user's own phrase. Built-in phrases keep working beside it, as
    // “stop listening” does with “hush now”, and the phrase has to open the text, so “please
    // privacy on” fails.
    const std::vector<Case> cases{
        {"privacy on", "privacy on", true},
        {"Privacy, on.", "privacy on", true},
        {"privacy on", "Privacy-On", true},
        {"privacy on please", "privacy on", true},
        {"please privacy on", "privacy on", false},
        {"Remind me to call Sam tomorrow.", "privacy on", false},
        {"hush now", "hush now", true},
        {"stop listening", "hush now", true},
        {"hush no", "hush now", false},        // 7 letters: exact only
        {"go to slep", "privacy on", true},    // 8/9 similar to "go to sleep"
        {"privacy of", "privacy on", true},    // one edit in 9 letters
        {"privacy", "privacy on", false},      // fewer words than the phrase
        {"open bracket privacy on", "privacy on", false},  // a formatting action
        {"comma", "comma", false},
        {"", "privacy on", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text, c.userPhrase).has_value(), c.privacy) << c.text;
    // The table only checks that some command was found; this checks that it is the privacy one.
    EXPECT_EQ(parse("privacy on"), kPrivacy);
    EXPECT_EQ(parse("privacy on", "privacy on", {}), std::nullopt);
    // Enabling another command doesn't help: privacy itself must be in the set.
    EXPECT_EQ(parse("stop listening", "privacy on", {VoiceCommand::switchApp}), std::nullopt);
}

TEST(SpokenCommandTest, MergeAddsAPhraseOnlyOnce) {
    // Each case gives the phrase, the list size afterwards and the last entry. The built-in list
    // has 4 phrases, so 5 means one was added. “Hush  now” loses its outer blanks but keeps the
    // double space inside.
    const std::vector<std::tuple<std::string, size_t, std::string>> cases{
        {"  Privacy ON ", 4, "go to sleep"},
        {"\tHush  now ", 5, "Hush  now"},
        {"   ", 4, "go to sleep"},
    };
    for (const auto& [phrase, size, last] : cases) {
        // A fresh copy for each case, since mergePhrase changes the list in place.
        auto list = SpokenCommand::builtInPrivacyPhrases();
        SpokenCommand::mergePhrase(list, VoiceCommand::privacy, {{VoiceCommand::privacy, phrase}});
        EXPECT_EQ(list.size(), size) << phrase;
        EXPECT_EQ(list.back(), last) << phrase;
    }
    // With no phrase saved for the command the list stays as it was.
    auto list = SpokenCommand::builtInPrivacyPhrases();
    SpokenCommand::mergePhrase(list, VoiceCommand::privacy, {});
    EXPECT_EQ(list, SpokenCommand::builtInPrivacyPhrases());
}

TEST(SpokenCommandTest, CommandTextFindsTheWordInTheFirstTwoWords) {
    struct Case { const char* text; bool withoutWord; bool any; bool fallBack; std::optional<std::string> want; };
    // The flags are: no command word needed, any command enabled, fall back to the whole text. The
    // two “we said” cases differ only in the last flag, which turns nothing into the full text.
    // The final case shows that with no command enabled even the fallback gives nothing.
    const std::vector<Case> cases{
        {"Quenny, privacy on", false, true, false, "privacy on"},
        {"OK quenny privacy on", false, true, false, "privacy on"},
        {"Quinny privacy on", false, true, false, "privacy on"},
        {"QuennyPrivacy on", false, true, false, std::nullopt},
        {"so quenny privacy", false, true, false, "privacy"},  // "soquenny" is heard closely enough
        {"we said quenny privacy", false, true, false, std::nullopt},  // the word comes third
        {"we said quenny privacy", false, true, true, "we said quenny privacy"},
        {"privacy on", true, true, false, "privacy on"},
        {"quenny privacy on", false, false, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpokenCommand::commandText(c.text, c.withoutWord, "Quenny", c.any, c.fallBack), c.want) << c.text;
}

TEST(SpokenCommandTest, VoiceSettingRawValues) {
    EXPECT_EQ(foundation::fromRawValue<VoiceSetting>("liveText"), VoiceSetting::liveText);
    // Raw values are matched with their exact case.
    EXPECT_EQ(foundation::fromRawValue<VoiceSetting>("LiveText"), std::nullopt);
}

}  // namespace
}  // namespace quendra
