/*
 * Checks how a change of the command word spreads to the saved phrases, and which phrases,
 * optional commands and app profile are in force afterwards. The tests build a Settings object
 * over the fixture's store, change its properties and read the answers back from the object. Where
 * a change must persist, the store is compared as well, and the fixture's log shows whether a word
 * change went through. Tests that need given phrases put them in the store before the object is
 * made, since creation reads them from there.
 */
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using foundation::DefaultsValue;
using testing::SettingsFixture;

class SettingsCommandsTest : public SettingsFixture {
protected:
    // Replaces the whole store, so nothing of an earlier case is left. The command word is stored
    // along with the phrases, otherwise creation would choose one itself.
    Settings& withPhrases(const std::string& word, const std::string& send, const std::string& done,
                          const std::string& read, const std::string& wake) {
        store.values = {{"commandWord", word}, {"sendPhrase", send}, {"finishPhrase", done},
                        {"readPhrase", read}, {"wakePhrase", wake}};
        return make();
    }
};

// The second case shows that "big dog" is cut to "Big", and that "quenny,  read" loses its comma
// but keeps both spaces as "big  read". In the fourth, "POWER! done" matches whatever its case and
// becomes "Quenny done", while "  power send" keeps its leading blanks and small first letter. An
// empty new word leaves "Power" and its phrases alone.
TEST_F(SettingsCommandsTest, ChangingTheWordRewritesTheSavedPhrases) {
    struct Case {
        std::string word, send, done, read, wake, newWord;
        std::string storedWord, wantSend, wantDone, wantRead, wantWake;
    };
    const std::vector<Case> cases{
        {"Quenny", "quenny send", "Quenny done", "quenny read", "Hey Quenny", "computer",
         "Computer", "computer send", "Computer done", "computer read", "Hey Computer"},
        {"Quenny", "quenny send", "send it", "quenny,  read", "Quenny, wake up", "big dog",
         "Big", "big send", "send it", "big  read", "Quenny, wake up"},
        {"Power", "power send", "power done", "power read", "Power", "",
         "Power", "power send", "power done", "power read", "Power"},
        {"Power", "  power send", "POWER! done", "power read", "hey quendra", "Quenny",
         "Quenny", "  quenny send", "Quenny done", "quenny read", "hey quendra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word + " -> " + c.newWord);
        Settings& s = withPhrases(c.word, c.send, c.done, c.read, c.wake);
        s.setCommandWord(c.newWord);
        EXPECT_EQ(store.string("commandWord"), c.storedWord);
        EXPECT_EQ(s.commandWord.get(), c.storedWord);
        const std::vector<std::pair<std::string, std::string>> phrases{
            {"sendPhrase", c.wantSend}, {"finishPhrase", c.wantDone}, {"readPhrase", c.wantRead},
            {"wakePhrase", c.wantWake}};
        // The store and the published properties are checked separately, because a phrase could
        // change in one and not in the other.
        for (const auto& [key, want] : phrases) EXPECT_EQ(store.string(key), want) << key;
        EXPECT_EQ(s.sendPhrase.get(), c.wantSend);
        EXPECT_EQ(s.wakePhrase.get(), c.wantWake);
    }
    EXPECT_THAT(logText(), ::testing::HasSubstr("] command word: Quenny -> Computer\n"));
}

TEST_F(SettingsCommandsTest, TheSameWordInAnotherCaseChangesNothing) {
    Settings& s = withPhrases("Quenny", "quenny send", "quenny done", "quenny read", "Hey Quenny");
    s.setCommandWord("quenny");
    EXPECT_EQ(store.string("commandWord"), "Quenny");
    // The empty log shows that the call returned early, and that creation with a stored word logs
    // no migration.
    EXPECT_EQ(logText(), "");
}

// The saved send phrase is blank but not empty, which tells the two branches apart: switched off
// it yields nothing, practised it yields the default.
TEST_F(SettingsCommandsTest, ActivePhrasesFollowSwitchesAndPractice) {
    Settings& s = withPhrases("Quenny", " \t", "quenny done", "quenny read", "Hey Quenny");
    s.sendPhraseOn.set(false);
    EXPECT_EQ(s.activeSendPhrase(), "");
    s.practicing.set(VoiceCommand::send);
    EXPECT_EQ(s.activeSendPhrase(), "quenny send");  // blank saved phrase: the default
    s.sendPhrase.set("ship\n");
    EXPECT_EQ(s.activeSendPhrase(), "ship\n");  // a line break is content
    // Practising one command leaves the phrase of another to its own switch.
    EXPECT_EQ(s.activeFinishPhrase(), "quenny done");
    s.finishPhraseOn.set(false);
    EXPECT_EQ(s.activeFinishPhrase(), "");
}

TEST_F(SettingsCommandsTest, OnlyThePrivacyCommandIsEverEnabled) {
    Settings& s = make();
    s.switchAppOn.set(true);
    s.goBackOn.set(true);
    s.settingCommandsOn.set(true);
    // Three switches are on and the set is still empty, which also shows that the privacy command
    // starts switched off.
    EXPECT_TRUE(s.enabledCommands().empty());
    s.practicing.set(VoiceCommand::privacy);
    EXPECT_EQ(s.enabledCommands(), std::set<VoiceCommand>{VoiceCommand::privacy});
    s.practicing.set(std::nullopt);
    s.privacyCommandOn.set(true);
    EXPECT_EQ(s.enabledCommands(), std::set<VoiceCommand>{VoiceCommand::privacy});
}

TEST_F(SettingsCommandsTest, CommandPhrasesAreTrimmedWithDefaults) {
    Settings& s = make();
    s.privacyPhrase.set("  hush now\t");
    // Blanks alone count as no phrase, so "tab" comes back from the default.
    s.tabPhrase.set("   ");
    auto phrases = s.commandPhrases();
    EXPECT_EQ(phrases, (std::map<VoiceCommand, std::string>{
                           {VoiceCommand::switchApp, "switch to"}, {VoiceCommand::goBack, "go back"},
                           {VoiceCommand::tab, "tab"}, {VoiceCommand::shortcut, "run shortcut"},
                           {VoiceCommand::privacy, "hush now"}, {VoiceCommand::setting, ""}}));
}

TEST_F(SettingsCommandsTest, AppProfileSkipsEmptyProfiles) {
    Settings& s = make();
    AppProfile empty, returns, cleanupOnly;
    empty.bundleID = returns.bundleID = "com.example.chat";
    returns.pressReturn = true;
    cleanupOnly.bundleID = "com.example.mail";
    cleanupOnly.cleanup = CleanupLevel::smart;
    // The empty profile stands first, so a lookup that took the first match without checking its
    // content would return it instead of the filled one.
    s.appProfiles.set({empty, returns, cleanupOnly});
    EXPECT_EQ(s.appProfile("com.example.chat"), returns);
    EXPECT_EQ(s.appProfile("com.example.mail"), cleanupOnly);
    // Bundle identifiers are compared with their case, so the capitals find nothing.
    EXPECT_EQ(s.appProfile("COM.EXAMPLE.MAIL"), std::nullopt);
    EXPECT_EQ(s.appProfile(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace quendra
