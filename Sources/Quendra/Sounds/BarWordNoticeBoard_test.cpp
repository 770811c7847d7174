/*
 * Drives a real board on a manual dispatcher with fixture settings and side files, so that days
 * pass at once and saved state can be read back. The fake present hook notes each content's status
 * and body and keeps its button handler in press. A test queues words, triggers a look, checks
 * what was shown and then presses a button at whatever later moment it needs.
 */
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::HasSubstr;
using WordNotices::Button;

class BarWordNoticeBoardTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
    }
    // Built on the first call because the constructor loads the state file: a test can write that
    // file beforehand, or reset board_ to have it loaded again.
    BarWordNoticeBoard& board() {
        if (!board_) {
            board_ = std::make_unique<BarWordNoticeBoard>(dispatcher.mainLoop(), dispatcher.clock(), *settings, files);
            board_->hooks.isBusy = [this] { return busy; };
            board_->hooks.present = [this](const WordNotices::Content& content, BarWordNoticeBoard::ButtonHandler handler) {
                shown.push_back(content.status);
                bodies.push_back(content.bodyText());
                // Each content shown replaces the handler, so press answers for the latest one.
                // Pressing does not clear it, and a test may press several buttons in turn.
                press = std::move(handler);
                return true;
            };
        }
        return *board_;
    }
    // A word added by itself, in the dictionary as the learner leaves it.
    DictionaryAutoAdd::AddedWord added(std::string term, std::string heard) {
        // The entry goes into the dictionary as well, because a look drops pending words that the
        // dictionary does not hold.
        DictionaryEntry entry;
        entry.term = term;
        entry.soundsLike = heard;
        entry.autoAdded = true;
        auto dictionary = settings->dictionary.get();
        dictionary.push_back(entry);
        settings->dictionary = dictionary;
        return {std::move(term), std::move(heard), dispatcher.clock().now()};
    }
    std::string noticeFile() { return foundation::readFileText(files.folder() / WordNotices::fileName); }

    // Shows what is due now (every look runs as a scheduled one would).
    void lookNow() {
        // Even with no delay the look goes through the timer, so it takes the advance below to run
        // it.
        board().scheduleLook(1, 0);
        dispatcher.advance(0);
    }

    // Declared before board_, so that the board, which keeps references to the dispatcher's loop
    // and clock, is destroyed first.
    foundation::ManualDispatcher dispatcher;
    bool busy = false;
    std::vector<std::string> shown, bodies;
    BarWordNoticeBoard::ButtonHandler press;
    std::unique_ptr<BarWordNoticeBoard> board_;
};

TEST_F(BarWordNoticeBoardTest, WaitsForAQuietMomentThenShowsTheNotice) {
    board().queue({added("Quendra", "kwen dra")});
    EXPECT_THAT(noticeFile(), HasSubstr("\"term\" : \"Quendra\""));
    busy = true;
    // The first look comes at 0.5 s and busy ones follow at 2.0, 3.5 and 5.0 s. The next, at 6.5 s
    // with 2 attempts left, finds the application quiet and shows the notice.
    board().scheduleLook(6, 0.5);
    dispatcher.advance(0.5 + 1.5 * 3);  // three busy retries
    EXPECT_TRUE(shown.empty());
    busy = false;
    dispatcher.advance(1.5);
    EXPECT_EQ(shown, std::vector<std::string>{"Word added"});
    EXPECT_TRUE(board().state().pending.empty());
    EXPECT_EQ(board().state().introShown, 1);
    EXPECT_THAT(logText(), HasSubstr("word notice: 1 word, Word added"));
    EXPECT_THAT(noticeFile(), HasSubstr("\"introShown\" : 1"));

    // Undo takes the word back into the suggestions.
    press(Button::undo);
    EXPECT_TRUE(settings->dictionary.get().empty());
    ASSERT_EQ(settings->suggestions.get().size(), 1u);
    EXPECT_EQ(settings->suggestions.get()[0].keepAsSuggestion, std::optional<bool>(true));
    EXPECT_THAT(logText(), HasSubstr("word notice: Undo"));
}

TEST_F(BarWordNoticeBoardTest, OneLookAtATimeAndNoneForRemovedWords) {
    auto word = added("Quendra", "kwen dra");
    board().queue({word});
    board().scheduleLook(1, 2);
    board().scheduleLook(1, 0.5);  // replaces the first
    // The word stays pending in the state until the look at 0.5 s compares it with the emptied
    // dictionary.
    settings->dictionary = std::vector<DictionaryEntry>{};
    dispatcher.advance(3);
    EXPECT_TRUE(shown.empty());  // removed before its notice
    EXPECT_TRUE(board().state().pending.empty());

    board().queue({added("Velomir", "")});
    busy = true;
    board().scheduleLook(1, 0.5);
    dispatcher.advance(10);
    EXPECT_TRUE(shown.empty());  // one attempt: it waits for the next look
    EXPECT_EQ(board().state().pending.size(), 1u);
}

TEST_F(BarWordNoticeBoardTest, StateFileOfOlderBuildsAndUnreadableFiles) {
    std::filesystem::create_directories(files.folder());
    // A file without tipsShown and bluetoothSnooze still loads with both left empty, and the
    // unknown key extra does no harm.
    foundation::writeFileAtomically(files.folder() / WordNotices::fileName,
                                    R"({"pending":[{"term":"Snaplens","heard":"snaplands","at":800000000}],"introShown":1,"extra":3})");
    auto& loaded = board().state();
    ASSERT_EQ(loaded.pending.size(), 1u);
    EXPECT_EQ(loaded.pending[0].heard, "snaplands");
    EXPECT_EQ(loaded.introShown, 1);
    EXPECT_EQ(loaded.tipsShown, std::nullopt);
    EXPECT_EQ(loaded.bluetoothSnooze, std::nullopt);
    // Lets the next board() call build a new board, which reads the file written below.
    board_.reset();
    // The pending entry lacks heard and at, which is enough to reject the whole file: not even the
    // well-formed introShown of 1 is taken over.
    const std::string broken = R"({"pending":[{"term":"x"}],"introShown":1,"tipsShown":["listeningKey"]})";
    foundation::writeFileAtomically(files.folder() / WordNotices::fileName, broken);
    EXPECT_EQ(board().state(), WordNotices::State{});
    // The first save keeps the file it cannot read aside, once.
    board().queue({added("Quendra", "kwen dra")});
    // By now the file is the board's own and decodes, so this save sets no second copy aside.
    board().queue({added("Velomir", "")});
    EXPECT_EQ(foundation::readFileText(files.folder() / (std::string(WordNotices::fileName) + ".unreadable")), broken);
    EXPECT_FALSE(std::filesystem::exists(files.folder() / (std::string(WordNotices::fileName) + ".unreadable-2")));
    EXPECT_EQ(WordNotices::decodeState(noticeFile()), board().state());
}

TEST_F(BarWordNoticeBoardTest, TipsShowOnceAndTheHeadsetTipWaitsForALook) {
    using Switch = WordNoticeBoard::ListeningSwitch;
    // A switch made by the shortcut gets no tip and uses nothing up, so the menu switch still gets
    // one. That showing then settles it for the settings switch too.
    EXPECT_FALSE(board().showListeningKeyTip(Switch::shortcut, true));
    EXPECT_TRUE(board().showListeningKeyTip(Switch::menu, true));
    EXPECT_FALSE(board().showListeningKeyTip(Switch::settings, false));
    EXPECT_THAT(logText(), HasSubstr("tip: listeningKey shown (listening switched from menu)"));

    // A Bluetooth start of 1.2 s with listening off makes the tip due, but nothing appears until
    // the look.
    board().noteMicStart("AirPods Pro", true, false, 1.2);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.back(), "AirPods start faster");
    EXPECT_THAT(logText(), HasSubstr("tip: bluetoothStart shown (AirPods start faster)"));
    // The showing set the snooze to 5, so starts 1 to 4 bring nothing and the one after them does.
    for (int start = 1; start <= 4; ++start) board().noteMicStart("AirPods Pro", true, false, 1.2);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.size(), 2u);  // four slow starts pass quietly
    board().noteMicStart("AirPods Pro", true, false, 1.2);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.size(), 3u);  // the fifth brings it again
    // The second showing sets the snooze back to 5, so the count begins again.
    EXPECT_EQ(board().state().bluetoothSnooze, std::optional<int64_t>(5));
    press(Button::dontShowAgain);
    board().noteMicStart("AirPods Pro", true, false, 2.34);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.size(), 3u);  // settled for good
}

TEST_F(BarWordNoticeBoardTest, TheNoticesOfTheFirstDaysAndTheirCadence) {
    board().queue({added("Quendra", "kwen dra")});
    lookNow();
    // The second introductory notice needs no day in between, unlike the one after it.
    board().queue({added("Velomir", "")});
    lookNow();
    EXPECT_EQ(shown, (std::vector<std::string>{"Word added", "Word added"}));
    EXPECT_EQ(board().state().introShown, 2);  // the second asked how to be told

    board().queue({added("Snaplens", "snap lens"), added("Orvel", "or well")});
    lookNow();
    EXPECT_EQ(shown.size(), 2u);  // not again the same day
    // The two words held back yesterday now share a single notice.
    dispatcher.advance(24 * 3600);
    lookNow();
    EXPECT_EQ(shown.back(), "2 words added");
    EXPECT_EQ(bodies.back(), "I added Snaplens and Orvel to your dictionary, since you corrected them twice.");

    std::vector<DictionaryAutoAdd::AddedWord> seven;
    // More terms than the weekly text spells out: four are named and the other 3 are counted.
    for (const char* term : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"}) seven.push_back(added(term, ""));
    // Queued before the cadence changes, so the new rule has to hold for words already waiting:
    // nothing after 6 days, one notice after 7.
    board().queue(seven);
    press(Button::weekly);  // the answer to the question, given late
    EXPECT_EQ(settings->newWordNotices.get(), NewWordNotices::weekly);
    dispatcher.advance(6 * 24 * 3600);
    lookNow();
    EXPECT_EQ(shown.size(), 3u);
    dispatcher.advance(24 * 3600);
    lookNow();
    EXPECT_EQ(shown.back(), "7 words this week");
    EXPECT_EQ(bodies.back(), "This week I added Alpha, Bravo, Charlie, Delta and 3 more to your dictionary.");
    // Notice texts must not contain an em dash.
    for (const auto& body : bodies) EXPECT_EQ(body.find("\u2014"), std::string::npos) << body;
}

TEST_F(BarWordNoticeBoardTest, ButtonsActOnTheDictionaryAndTheViews) {
    std::vector<std::string> opened;
    board().views.openDictionarySettings = [&] { opened.push_back("settings"); };
    board().views.highlightSetting = [&](const std::string& anchor, double seconds) {
        opened.push_back(anchor + " " + std::to_string(seconds).substr(0, 3));
    };
    board().views.showShortcuts = [&] { opened.push_back("shortcuts"); };

    board().queue({added("Quendra", "kwen dra")});
    lookNow();
    board().queue({added("Velomir", ""), added("Snaplens", "snap lens"), added("Orvel", "")});
    lookNow();  // the choose notice names all three
    int changes = 0;
    // Subscribed after added() has written the dictionary, so the count covers just the writes of
    // the undo.
    auto counting = settings->subscribeWillChange([&] { ++changes; }, foundation::Delivery::immediate);
    press(Button::undo);
    EXPECT_EQ(changes, 2);  // the dictionary and the suggestions, each written once
    ASSERT_EQ(settings->dictionary.get().size(), 1u);
    EXPECT_EQ(settings->dictionary.get()[0].term, "Quendra");
    EXPECT_EQ(settings->suggestions.get().size(), 3u);

    // The handler is still that of the choose notice. The second that follows is longer than the
    // highlight delay of 0.4 s, which shows that this button opens Settings without highlighting
    // anything.
    press(Button::seeWords);
    dispatcher.advance(1);
    EXPECT_EQ(opened, std::vector<std::string>{"settings"});
    press(Button::settingsLink);
    // At 0.3 s just the opening has been added; the further 0.1 s completes the delay and brings
    // the highlight.
    dispatcher.advance(0.3);
    EXPECT_EQ(opened.size(), 2u);
    dispatcher.advance(0.1);
    EXPECT_EQ(opened.back(), "dictionary.autoAdd 2.5");

    // The tip's handler takes the place of the notice's in press, so the next button goes through
    // listeningTipPressed.
    ASSERT_TRUE(board().showListeningKeyTip(WordNoticeBoard::ListeningSwitch::settings, true));
    press(Button::allShortcuts);
    EXPECT_EQ(opened.back(), "shortcuts");
    EXPECT_THAT(logText(), HasSubstr("tip: All shortcuts"));
}

}  // namespace
}  // namespace quendra
