/*
 * Checks the offer's conditions, the alert's wording, what either answer stores, and the timing of
 * the tries, with in-memory panels and stores and a clock moved by hand. The shared setup
 * describes a user who qualifies, with the command word "Power" and a blank finish phrase. Alert
 * answers are scripted before ask() runs: 0 switches, 1 keeps.
 */
#include "Sources/Quendra/Commands/SendPhraseOffer.hpp"

#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra {
namespace {

class SendPhraseOfferTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        store.set(DefaultsValue(true), "onboarded");
        // Still counts as "send it" once capitals and blanks are folded.
        store.set(DefaultsValue("  Send   IT "), "sendPhrase");
        store.set(DefaultsValue(""), "finishPhrase");
        store.set(DefaultsValue("Power"), "commandWord");
        make();
    }
    desktop::MemoryPanels panels;
};

TEST_F(SendPhraseOfferTest, OfferedOnlyToOnboardedUsersStillOnSendIt) {
    EXPECT_TRUE(shouldOfferSendPhrase(store));
    struct Case { const char* key; std::optional<DefaultsValue> value; bool offered; };
    // Values of another type are not read as flags: the number 1 does not count as onboarded, and
    // the text "no" does not switch sending off.
    const std::vector<Case> cases{
        {"sendPhrase", DefaultsValue("send it now"), false},
        {"sendPhrase", DefaultsValue("SEND\tit"), true},
        {"sendPhraseOn", DefaultsValue(false), false},
        {"sendPhraseOn", DefaultsValue("no"), true},  // another type passes
        {"sendPhrasePromptAnswered", DefaultsValue(true), false},
        {"onboarded", std::nullopt, false},
        {"onboarded", DefaultsValue(1), false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case changes one key of the qualifying store, so a refusal comes
        // from that key alone.
        MemoryStore copy = store;
        copy.set(c.value, c.key);
        EXPECT_EQ(shouldOfferSendPhrase(copy), c.offered) << c.key;
    }
}

TEST_F(SendPhraseOfferTest, SwitchStoresTheCommandWordsPhrasesAndLogs) {
    panels.scriptAnswer(0);
    SendPhrasePrompt::ask(panels, store, *settings);
    ASSERT_EQ(panels.alertsShown().size(), 1u);
    const appkit::Alert& alert = panels.alertsShown()[0];
    EXPECT_EQ(alert.messageText, "New: say “power send” to send.");
    EXPECT_EQ(alert.informativeText,
              "It won't go off by accident. You'll also get “power done” to finish without sending. Switch?");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Switch to “power send”", "Keep “send it”"}));
    EXPECT_EQ(alert.cancelButton, 1u);
    EXPECT_EQ(store.string("sendPhrase"), "power send");
    EXPECT_EQ(store.string("finishPhrase"), "power done");
    EXPECT_EQ(settings->finishPhrase.get(), "power done");
    EXPECT_EQ(store.boolValue("sendPhrasePromptAnswered"), true);
    EXPECT_NE(logText().find("send phrase offer answered: switched to power send"), std::string::npos);
    SendPhrasePrompt::ask(panels, store, *settings);  // answered: never again
    EXPECT_EQ(panels.alertsShown().size(), 1u);
}

TEST_F(SendPhraseOfferTest, KeepWritesOnlyTheAnswer) {
    // With a finish phrase stored, the alert must leave out its sentence about finishing.
    store.set(DefaultsValue("power done"), "finishPhrase");
    panels.scriptAnswer(1);
    MemoryStore before = store;
    SendPhrasePrompt::ask(panels, store, *settings);
    EXPECT_EQ(panels.alertsShown()[0].informativeText, "It won't go off by accident. Switch?");
    // The snapshot plus the answered flag must equal the store, which proves that nothing else was
    // written.
    before.set(DefaultsValue(true), "sendPhrasePromptAnswered");
    EXPECT_EQ(store.values, before.values);
    EXPECT_NE(logText().find("send phrase offer answered: kept send it"), std::string::npos);
    // No command word is stored here, so the "power" expected below is the fallback of
    // CommandWord::current.
    MemoryStore blanks;
    blanks.set(DefaultsValue(" \t "), "finishPhrase");
    EXPECT_TRUE(SendPhrasePrompt::finishPhraseIsBlank(blanks));
    EXPECT_EQ(answerSendPhraseOffer(false, blanks), (SendPhraseAnswer{"power send", "power done"}));
}

TEST_F(SendPhraseOfferTest, TriesWaitForAnIdleApplicationAtMostThirtyTimesMore) {
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop(clock);
    bool busy = true;
    int asked = 0;
    SendPhraseOffer offer(loop, [&] { return !busy; }, [&] { ++asked; });
    offer.scheduleSendPhraseOffer(0);
    loop.advance(4.9);
    // Reaches 35 seconds, with tries at 5, 15, 25 and 35.
    loop.advance(0.1 + 10 * 3);  // the first try and three more, all busy
    EXPECT_EQ(asked, 0);
    busy = false;
    // The try at 45 seconds is the first to find the application idle.
    loop.advance(10);
    EXPECT_EQ(asked, 1);
    loop.advance(100);
    EXPECT_EQ(asked, 1);

    busy = true;
    offer.scheduleSendPhraseOffer(0);
    // 305 seconds take in attempts 0 to 30, all busy; the last one schedules no successor, so no
    // timer may remain.
    loop.advance(5 + 10 * SendPhraseOffer::kLastAttempt);
    EXPECT_FALSE(loop.secondsToNextTimer().has_value());
    busy = false;
    loop.advance(60);
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace quendra
