/*
 * Checks the practice verdicts and the reading of a dictation's user info, using a fixture whose
 * wake phrase is "Power". The verdict test runs a table of attempts against whole messages, so a
 * new wording in the code has to be repeated here. Phrases come from the fixture's settings, which
 * ties expected texts such as “power send” to the set-up.
 */
#include "Sources/Quendra/Commands/PracticeTry.hpp"

#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra {
namespace {

class PracticeTryTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The command word is in the store before `make()` runs, while the wake phrase is set on
        // `settings` afterwards. Messages such as “Power stop” depend on that second value.
        store.set(DefaultsValue("Power"), "commandWord");
        make();
        settings->wakePhrase = "Power";
    }
    // Looks up the phrase in force, as `feedback` expects from its callers, so the table needs no
    // phrase column.
    PracticeTry::Verdict verdict(VoiceCommand command, PracticeTry attempt) {
        return PracticeTry::feedback(attempt, command, VoiceCommands::phrase(command, *settings), *settings);
    }
};

// The defaults describe a dictation that was merely typed: no end phrase and the outcome "pasted".
// `endPhrase`, `detail` and `wake` keep the struct's defaults, and a test that needs them sets
// them afterwards.
PracticeTry heard(std::string text, std::string end = "none", std::string outcome = "pasted", bool handsFree = false) {
    PracticeTry t;
    t.heard = std::move(text);
    t.end = std::move(end);
    t.outcome = std::move(outcome);
    t.handsFree = handsFree;
    return t;
}

TEST_F(PracticeTryTest, VerdictsTellWhatWasHeard) {
    struct Case { VoiceCommand command; PracticeTry attempt; bool ok; std::string message; };
    PracticeTry privacyDone = heard("privacy on", "none", "command:privacy");
    privacyDone.detail = "listening is off.";
    // Neighbouring rows change one thing at a time. "Power send" and "power sand" both report the
    // end "send", so both pass and only the message differs. "power read" fails although the words
    // are right, because its outcome is "pasted". The tab row leaves `detail` empty to bring out
    // the stock "it didn't work".
    const std::vector<Case> cases{
        {VoiceCommand::send, heard("Yes, the draft is ready, power send.", "send"), true,
         "Sent! It heard “power send” at the very end and pressed Return."},
        {VoiceCommand::send, heard("Yes, the draft is ready, power sand.", "send"), true,
         "Sent! It heard “power sand”. That counts as “power send”, so it pressed Return."},
        {VoiceCommand::send, heard("Power send, yes the draft is ready."), false,
         "Not sent: “power send” has to be the last thing you say. It came first, so it was typed. Try again and say "
         "it at the end."},
        {VoiceCommand::finish, heard("My note, power done.", "finish", "pasted", true), true,
         "Done! It heard “power done”, stopped recording and pasted your words."},
        {VoiceCommand::finish, heard("My note."), false,
         "It didn't hear “power done” at the end. Say it as one phrase, then pause. Or tap the shortcut to stop."},
        {VoiceCommand::read, heard("Power red.", "none", "read-aloud"), true,
         "It heard “Power red.”. That counts as “power read”, so it is reading aloud."},
        {VoiceCommand::read, heard("Read it out.", "none", "read-aloud"), true,
         "Reading aloud. Press the shortcut or Esc to stop, or say “Power stop”."},
        {VoiceCommand::read, heard("power read"), false,
         "It typed your words instead: say only “power read”, with nothing before or after."},
        {VoiceCommand::command, heard("shorter please"), false, ""},
        {VoiceCommand::privacy, privacyDone, true, "Done: listening is off."},
        {VoiceCommand::tab, heard("tab two", "none", "command-failed:tab"), false,
         "It heard the command, but: it didn't work. Try again."},
        {VoiceCommand::privacy, heard("privacy on"), false,
         "It typed your words instead. Start with the wake word, then “privacy on”: “Power, privacy on”"},
    };
    for (const auto& c : cases) {
        auto got = verdict(c.command, c.attempt);
        EXPECT_EQ(got.ok, c.ok) << c.attempt.heard;
        // An empty message in the table means that only `ok` is checked, as for "shorter please",
        // whose answer contains a key text defined elsewhere.
        if (!c.message.empty()) {
            EXPECT_EQ(got.message, c.message) << c.attempt.heard;
        }
    }
    // An empty phrase never counts as said first.
    EXPECT_EQ(PracticeTry::feedback(heard("anything"), VoiceCommand::send, " ", *settings).message,
              "Not sent: it didn't hear “” at the very end, so your words were only typed. Say it as one phrase, last.");
}

TEST_F(PracticeTryTest, ReadsTheNotificationsUserInfo) {
    // Texts are wrapped in `std::string` because `std::any` keeps the exact type; a bare literal
    // would be stored as a character pointer and read as missing.
    const std::map<std::string, std::any> info{{"heard", std::string("hi power send")}, {"end", std::string("send")},
                                               {"endPhrase", std::optional<std::string>("power send")},
                                               {"outcome", 7},  // another type: missing
                                               {"wake", true}};
    // The expected outcome is empty because the number 7 is dropped in favour of the fallback.
    PracticeTry want = heard("hi power send", "send", "");
    want.endPhrase = "power send";
    want.wake = true;
    EXPECT_EQ(PracticeTry::fromUserInfo(info), want);
    const PracticeTry empty = PracticeTry::fromUserInfo({});
    EXPECT_EQ(empty, heard("", "none", ""));
    // With nothing reported, no command may count as a good try, including those without a
    // practice of their own.
    for (VoiceCommand command : VoiceCommands::allCases()) EXPECT_FALSE(verdict(command, empty).ok);
    // One heard word can't fill a tail of two, so there is no value even though "send" is the
    // phrase's last word.
    EXPECT_EQ(PracticeTry::misheardTail(heard("send"), "power send"), std::nullopt);
}

}  // namespace
}  // namespace quendra
