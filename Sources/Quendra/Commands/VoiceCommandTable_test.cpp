/*
 * Checks the command table against a settings object and the store behind it. Tests set phrases
 * and switches through the settings or the table, then look at the store to see what was saved and
 * at the table to see what is in force. The two can differ, since a blank phrase stays saved as it
 * is while it reads as the default.
 */
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"

#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra {
namespace {

using VoiceCommands::phrase;

class VoiceCommandTableTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Stored before any test calls make(), so the settings find Power as their command word.
        store.set(DefaultsValue("Power"), "commandWord");
    }
};

TEST_F(VoiceCommandTableTest, NamesAndDefaultsFollowTheCommandWord) {
    Settings& s = make();
    {
        // The override ends with this block, after which the default phrase is built from Power
        // again.
        CommandWord::ScopedOverride quenny("quenny");
        // The wake phrase gets a capital and “Hey” in front for this word, while the send phrase
        // below stays in lower case. For Power the wake phrase is the word alone.
        EXPECT_EQ(VoiceCommands::defaultPhrase(VoiceCommand::wake), "Hey Quenny");
        EXPECT_EQ(VoiceCommands::spokenName(VoiceCommand::read), "Quenny Read");
        EXPECT_EQ(VoiceCommands::defaultPhrase(VoiceCommand::send), "quenny send");
    }
    EXPECT_EQ(VoiceCommands::defaultPhrase(VoiceCommand::wake), "Power");
    // Indexed by the numeric value of the command, so the order must follow the enumeration. The
    // five empty names belong to the developer commands.
    const std::vector<std::string> names{"Power Send", "Power Done", "Power Start", "Power Format", "Power Read",
                                         "", "", "", "", "Power Privacy", ""};
    for (VoiceCommand command : VoiceCommands::allCases())
        EXPECT_EQ(VoiceCommands::spokenName(command, s), names[static_cast<size_t>(command)])
            << VoiceCommands::rawValue(command);
    EXPECT_EQ(VoiceCommands::fromRawValue("switchApp"), VoiceCommand::switchApp);
    EXPECT_EQ(VoiceCommands::fromRawValue("Send"), std::nullopt);
    EXPECT_EQ(VoiceCommands::paneCommands(),
              (std::vector<VoiceCommand>{VoiceCommand::send, VoiceCommand::finish, VoiceCommand::command,
                                         VoiceCommand::read, VoiceCommand::privacy}));
}

TEST_F(VoiceCommandTableTest, BlankPhrasesReadAsDefaultsAndSwitchingOnStoresThem) {
    Settings& s = make();
    s.sendPhrase = " \t ";
    s.sendPhraseOn = true;
    EXPECT_EQ(phrase(VoiceCommand::send, s), "power send");
    // The switch is on, but a blank saved phrase keeps the command off even though phrase()
    // already gives the default.
    EXPECT_FALSE(VoiceCommands::isOn(VoiceCommand::send, s));

    s.sendPhrase = "";
    s.sendPhraseOn = false;
    VoiceCommands::setOn(VoiceCommand::send, true, s);
    // Read from the store, to show that the default was really saved and not just filled in on
    // reading.
    EXPECT_EQ(store.string("sendPhrase"), "power send");
    EXPECT_TRUE(VoiceCommands::isOn(VoiceCommand::send, s));
    VoiceCommands::setOn(VoiceCommand::send, false, s);
    // Switching off leaves the phrase in place.
    EXPECT_EQ(s.sendPhrase.get(), "power send");
    EXPECT_EQ(store.boolValue("sendPhraseOn"), false);

    s.wakePhrase = "";
    VoiceCommands::setOn(VoiceCommand::wake, true, s);
    EXPECT_EQ(store.string("wakePhrase"), "Power");
    // The wake command's switch is saved under this key, which doesn't resemble the command's
    // name.
    EXPECT_EQ(store.boolValue("listenTest"), true);

    VoiceCommands::setPhrase(VoiceCommand::privacy, "  hush now ", s);
    // Saved with its blanks; only reading it through phrase() trims them.
    EXPECT_EQ(store.string("privacyPhrase"), "  hush now ");
    EXPECT_EQ(phrase(VoiceCommand::privacy, s), "hush now");
}

TEST_F(VoiceCommandTableTest, ReadCountsAsOnWhilePendingAndSwitchesDirectlyOffTheSharedSettings) {
    Settings& s = make();
    s.readAloud = false;
    // The saved switch is off here, so the pending flag alone makes the command count as on.
    s.readAloudPending = true;
    EXPECT_TRUE(VoiceCommands::isOn(VoiceCommand::read, s));
    s.readAloudPending = false;
    s.readPhrase = "";
    // These are not the application's shared settings, so the switch is set directly and the store
    // shows it at once.
    VoiceCommands::setOn(VoiceCommand::read, true, s);
    EXPECT_EQ(store.boolValue("readAloud"), true);
    EXPECT_EQ(store.string("readPhrase"), "power read");
}

TEST_F(VoiceCommandTableTest, DeveloperCommandsAreNeverInForce) {
    Settings& s = make();
    s.tabPhrase = " ";
    // Switching them on goes through the same code as for other commands, so the blank tab phrase
    // still gets its default, yet none of them shows up among the enabled commands.
    for (VoiceCommand command : VoiceCommands::developerCommands()) VoiceCommands::setOn(command, true, s);
    VoiceCommands::setOn(VoiceCommand::privacy, true, s);
    EXPECT_EQ(s.enabledCommands(), std::set<VoiceCommand>{VoiceCommand::privacy});
    EXPECT_EQ(store.string("tabPhrase"), "tab");
    EXPECT_EQ(VoiceCommands::developerCommands(),
              (std::set<VoiceCommand>{VoiceCommand::switchApp, VoiceCommand::goBack, VoiceCommand::tab,
                                      VoiceCommand::shortcut, VoiceCommand::setting}));
}

TEST_F(VoiceCommandTableTest, TextsNameThePhrasesInForce) {
    Settings& s = make();
    s.wakePhrase = "Power";
    // Left blank so that the quoted text has to come from the default, “privacy on”.
    s.privacyPhrase = "";
    s.readPhrase = "power read";
    EXPECT_EQ(VoiceCommands::said(VoiceCommand::privacy, s), "“Power, privacy on”");
    // The setting command has no phrase, so only the wake phrase, the comma and the space remain.
    EXPECT_EQ(VoiceCommands::said(VoiceCommand::setting, s), "“Power, ”");
    EXPECT_EQ(VoiceCommands::example(VoiceCommand::read, s),
              "Press the shortcut or Esc to stop, or say “Power stop”.");
    EXPECT_EQ(VoiceCommands::explanation(VoiceCommand::read, s),
              "Reads selected text or replies aloud. Hold the shortcut and say only **“power read”**. It reads the "
              "selected text, or the newest reply in a chat. Nothing is typed.");
    // Developer commands have no help text.
    EXPECT_EQ(VoiceCommands::help(VoiceCommand::tab), "");
    EXPECT_EQ(VoiceCommands::symbolName(VoiceCommand::privacy), "hand.raised");
}

}  // namespace
}  // namespace quendra
