/*
 * Covers the two one-time tips from the decision to show them, through the answers to them, to
 * their texts. States are passed from call to call as the application would, and some go through
 * encodeState and decodeState on the way to show that a settled tip stays settled after a reload.
 */
#include "Sources/Quendra/Sounds/WordNotices.hpp"

#include <gtest/gtest.h>

namespace quendra::WordNotices {
namespace {

State withSnooze(int64_t snooze) {
    State state;
    state.bluetoothSnooze = snooze;
    return state;
}

TEST(WordNoticeTipsTest, ListeningKeyTipComesFromSettingsOrTheMenuOnce) {
    struct Case {
        ListeningSwitch source;
        bool busy;
        bool shownBefore;
        bool due;
    };
    // The last two rows take a source that would be due and change one thing each, busy or shown
    // before, so that each condition is seen to refuse by itself.
    const Case cases[] = {
        {ListeningSwitch::settings, false, false, true}, {ListeningSwitch::menu, false, false, true},
        {ListeningSwitch::shortcut, false, false, false}, {ListeningSwitch::other, false, false, false},
        {ListeningSwitch::settings, true, false, false}, {ListeningSwitch::menu, false, true, false},
    };
    for (const auto& c : cases) {
        State state = c.shownBefore ? listeningKeyTipShown(State{}) : State{};
        EXPECT_EQ(listeningKeyTipDue(state, c.source, c.busy), c.due) << int(c.source) << c.busy << c.shownBefore;
    }
    // Recording it twice keeps one entry; it survives the file.
    auto shown = listeningKeyTipShown(listeningKeyTipShown(State{}));
    EXPECT_EQ(shown.tipsShown, std::optional<std::vector<std::string>>({"listeningKey"}));
    auto decoded = decodeState(encodeState(shown));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(listeningKeyTipDue(*decoded, ListeningSwitch::settings, false));
}

TEST(WordNoticeTipsTest, OnlySlowBluetoothStartsWithListeningOffCount) {
    struct Case {
        bool bluetooth, listeningOn;
        double seconds;
        bool due;
    };
    // The third row sits on the limit: 1.0 s is not more than 1.0, so that start does not count.
    const Case cases[] = {
        {true, false, 1.4, true}, {true, true, 1.4, false}, {true, false, 1.0, false}, {false, false, 2.5, false},
    };
    for (const auto& c : cases) {
        // The snooze of 5 makes every row refuse, so the counter tells the reasons apart: a start
        // that counts takes it to 4, and any other leaves it at 5.
        auto decision = bluetoothTipDue(withSnooze(5), c.bluetooth, c.listeningOn, c.seconds);
        EXPECT_FALSE(decision.due);  // snoozed
        EXPECT_EQ(decision.state.bluetoothSnooze, std::optional<int64_t>(c.due ? 4 : 5)) << c.seconds;
        EXPECT_EQ(bluetoothTipDue(State{}, c.bluetooth, c.listeningOn, c.seconds).due, c.due) << c.seconds;
    }
    // A snooze of 1 is already below 2, so this start is due and the counter is cleared, not taken
    // down to 0.
    auto due = bluetoothTipDue(withSnooze(1), true, false, 3);
    EXPECT_TRUE(due.due);
    EXPECT_EQ(due.state.bluetoothSnooze, std::nullopt);
}

TEST(WordNoticeTipsTest, ShownHeadsetTipReturnsOnTheFifthSlowStart) {
    State state = withSnooze(bluetoothSnoozeAfterShowing);
    std::vector<int> dueStarts;
    // Starting from 5, four slow starts take the snooze to 1 and the fifth is due. Set again to 5
    // there, it would next be due on start 10, just past the end of the loop.
    for (int start = 1; start <= 9; ++start) {
        auto decision = bluetoothTipDue(state, true, false, 1.4);
        state = decision.state;
        if (decision.due) {
            dueStarts.push_back(start);
            // The due decision comes back with the snooze cleared; without this line the tip would
            // be due again on start 6.
            state.bluetoothSnooze = bluetoothSnoozeAfterShowing;
        }
    }
    EXPECT_EQ(dueStarts, std::vector<int>{5});
}

TEST(WordNoticeTipsTest, AnswersSettleTheHeadsetTipForGood) {
    // None of the buttons pressed in this test puts the time into the state, so any fixed date
    // serves.
    const auto now = foundation::Date{} + std::chrono::seconds(800000000);
    auto kept = change(Button::keepListening, withSnooze(5), now);
    EXPECT_TRUE(kept.turnOnListening);
    // Listening is passed as off and the start as slow, so the refusal can come only from the
    // tip's recorded name.
    EXPECT_FALSE(bluetoothTipDue(kept.state, true, false, 3.0).due);

    auto declined = change(Button::dontShowAgain, State{}, now);
    EXPECT_FALSE(declined.turnOnListening);
    EXPECT_FALSE(declined.state.hasShownTip(listeningKeyTipName));  // the other tip can still come
    auto decoded = decodeState(encodeState(declined.state));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(bluetoothTipDue(*decoded, true, false, 1.4).due);

    // This answer leaves the countdown as it was, so the tip may return once the snooze has run
    // out.
    EXPECT_EQ(change(Button::notNow, withSnooze(5), now).state, withSnooze(5));
    auto shortcuts = change(Button::allShortcuts, State{}, now);
    EXPECT_TRUE(shortcuts.openShortcuts);
    EXPECT_FALSE(change(Button::gotIt, State{}, now).openShortcuts);
}

TEST(WordNoticeTipsTest, FilesFromBeforeTheTipsLoadAndBrokenFilesDoNot) {
    auto old = decodeState(R"({"pending": [], "introShown": 2, "lastShown": 815000000})");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->introShown, 2);
    // The missing list reads as no tips shown, and the missing snooze as none, so both tips are
    // due below.
    EXPECT_EQ(old->tipsShown, std::nullopt);
    EXPECT_TRUE(listeningKeyTipDue(*old, ListeningSwitch::settings, false));
    EXPECT_TRUE(bluetoothTipDue(*old, true, false, 1.4).due);

    // In order: no JSON, not an object, no pending list, tips that are not a list, and a tip that
    // is not text.
    for (const char* broken : {"", "[]", R"({"introShown": 1})", R"({"pending": [], "introShown": 1, "tipsShown": 3})",
                               R"({"pending": [], "introShown": 1, "tipsShown": [1]})"})
        EXPECT_EQ(decodeState(broken), std::nullopt) << broken;
}

TEST(WordNoticeTipsTest, TipTexts) {
    auto tip = listeningKeyTip(true, ListeningSwitch::settings);
    EXPECT_EQ(tip.title + " | " + tip.status + " | " + tip.bodyText(),
              "Quendra | Listening on | Tip: Ctrl+Alt+W does this from any app, no need to open Settings.");
    EXPECT_EQ(listeningKeyTip(false, ListeningSwitch::menu).bodyText(),
              "Tip: Ctrl+Alt+W does this from any app, no need to open the menu.");
    // The name only selects the wording and is not printed; 1.36 is rounded to one decimal.
    auto airPods = headsetTip("Maria's AirPods", 1.36);
    EXPECT_EQ(airPods.status, "AirPods start faster");
    EXPECT_EQ(airPods.bodyText(), "Your AirPods took 1.4 s to start this time. With listening on, they start at once. "
                                  "Ctrl+Alt+W turns it on or off from any app.");
    EXPECT_EQ(airPods.defaultButton, std::optional<Button>(Button::keepListening));
    // The text is built for any duration, even one at which bluetoothTipDue would refuse; the
    // limit is tested there alone.
    EXPECT_EQ(headsetTip("SonoFlow", 1.0).bodyText(),
              "Your Bluetooth headset took 1.0 s to start this time. With listening on, it starts at once. "
              "Ctrl+Alt+W turns it on or off from any app.");
}

}  // namespace
}  // namespace quendra::WordNotices
