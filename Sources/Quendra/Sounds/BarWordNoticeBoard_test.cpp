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
    BarWordNoticeBoard& board() {
        if (!board_) {
            board_ = std::make_unique<BarWordNoticeBoard>(dispatcher.mainLoop(), dispatcher.clock(), *settings, files);
            board_->hooks.isBusy = [this] { return busy; };
            board_->hooks.present = [this](const WordNotices::Content& content, BarWordNoticeBoard::ButtonHandler handler) {
                shown.push_back(content.status);
                press = std::move(handler);
                return true;
            };
        }
        return *board_;
    }
    // A word added by itself, in the dictionary as the learner leaves it.
    DictionaryAutoAdd::AddedWord added(std::string term, std::string heard) {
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

    foundation::ManualDispatcher dispatcher;
    bool busy = false;
    std::vector<std::string> shown;
    BarWordNoticeBoard::ButtonHandler press;
    std::unique_ptr<BarWordNoticeBoard> board_;
};

TEST_F(BarWordNoticeBoardTest, WaitsForAQuietMomentThenShowsTheNotice) {
    board().queue({added("Quendra", "kwen dra")});
    EXPECT_THAT(noticeFile(), HasSubstr("\"term\" : \"Quendra\""));
    busy = true;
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
    foundation::writeFileAtomically(files.folder() / WordNotices::fileName,
                                    R"({"pending":[{"term":"Snaplens","heard":"snaplands","at":800000000}],"introShown":1,"extra":3})");
    auto& loaded = board().state();
    ASSERT_EQ(loaded.pending.size(), 1u);
    EXPECT_EQ(loaded.pending[0].heard, "snaplands");
    EXPECT_EQ(loaded.introShown, 1);
    EXPECT_EQ(loaded.tipsShown, std::nullopt);
    EXPECT_EQ(loaded.bluetoothSnooze, std::nullopt);
    board_.reset();
    const std::string broken = R"({"pending":[{"term":"x"}],"introShown":1,"tipsShown":["listeningKey"]})";
    foundation::writeFileAtomically(files.folder() / WordNotices::fileName, broken);
    EXPECT_EQ(board().state(), WordNotices::State{});
    // The first save keeps the file it cannot read aside, once.
    board().queue({added("Quendra", "kwen dra")});
    board().queue({added("Velomir", "")});
    EXPECT_EQ(foundation::readFileText(files.folder() / (std::string(WordNotices::fileName) + ".unreadable")), broken);
    EXPECT_FALSE(std::filesystem::exists(files.folder() / (std::string(WordNotices::fileName) + ".unreadable-2")));
    EXPECT_EQ(WordNotices::decodeState(noticeFile()), board().state());
}

TEST_F(BarWordNoticeBoardTest, TipsShowOnceAndTheHeadsetTipWaitsForALook) {
    using Switch = WordNoticeBoard::ListeningSwitch;
    EXPECT_FALSE(board().showListeningKeyTip(Switch::shortcut, true));
    EXPECT_TRUE(board().showListeningKeyTip(Switch::menu, true));
    EXPECT_FALSE(board().showListeningKeyTip(Switch::settings, false));
    EXPECT_THAT(logText(), HasSubstr("tip: listeningKey shown (listening switched from menu)"));

    board().noteMicStart("AirPods Pro", true, false, 1.2);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.back(), "AirPods start faster");
    EXPECT_THAT(logText(), HasSubstr("tip: bluetoothStart shown (AirPods start faster)"));
    for (int start = 1; start <= 4; ++start) board().noteMicStart("AirPods Pro", true, false, 1.2);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.size(), 2u);  // four slow starts pass quietly
    board().noteMicStart("AirPods Pro", true, false, 1.2);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.size(), 3u);  // the fifth brings it again
    EXPECT_EQ(board().state().bluetoothSnooze, std::optional<int64_t>(5));
    press(Button::dontShowAgain);
    board().noteMicStart("AirPods Pro", true, false, 2.34);
    board().look(dispatcher.clock().now(), 1);
    EXPECT_EQ(shown.size(), 3u);  // settled for good
}

}  // namespace
}  // namespace quendra
