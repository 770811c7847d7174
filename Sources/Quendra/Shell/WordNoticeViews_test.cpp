/*
 * Connects a real board to a highlight on a hand-driven clock and calls the callbacks directly,
 * without showing a notice or pressing a button.
 */
#include "Sources/Quendra/Shell/WordNoticeViews.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"

namespace quendra {
namespace {

class WordNoticeViewsTest : public testing::SettingsFixture {};

TEST_F(WordNoticeViewsTest, TheSettingsLinkOpensTheDictionaryAndLightsTheSetting) {
    make();
    foundation::ManualDispatcher dispatcher;
    SettingsHighlight highlight(dispatcher.mainLoop());
    BarWordNoticeBoard board(dispatcher.mainLoop(), dispatcher.clock(), *settings, files);
    connectWordNoticeViews(board, highlight);
    // With no opener set, open() still records the tab it was asked for, and lastRequested() reads
    // that back.
    SettingsView::setOpener(nullptr);

    board.views.openDictionarySettings();
    EXPECT_EQ(SettingsView::lastRequested(), std::optional<SettingsTab>(SettingsTab::dictionary));
    board.views.highlightSetting("dictionary.autoAdd", 2.5);
    EXPECT_EQ(highlight.target(), std::optional<std::string>("dictionary.autoAdd"));
    // Advancing by exactly the flash length is enough for the target to clear itself.
    dispatcher.advance(2.5);
    EXPECT_EQ(highlight.target(), std::nullopt);
}

}  // namespace
}  // namespace quendra
