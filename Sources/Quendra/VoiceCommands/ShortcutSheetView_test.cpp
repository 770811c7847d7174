/*
 * Tests the shortcut window on an off-screen Qt application: the single shared window, the empty
 * search result with its link, and redrawing after settings changes. The first test goes through
 * showWindow and the slot, while the others build a view on the stack, which leaves the slot
 * alone. Settings changes are drawn later, so those checks run processEvents first.
 */
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"

#include "Sources/Quendra/VoiceCommands/ViewFixture.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutRowView.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quendra {
namespace {

class ShortcutSheetViewTest : public testing::ViewFixture {
protected:
    // The shared window holds a reference to this fixture's settings, so it goes before the base
    // class tears down. Where a test opened none, the pointer is null and the delete does nothing.
    void TearDown() override {
        delete ShortcutSheetView::window();
        ViewFixture::TearDown();
    }
    static std::vector<std::string> visibleLabels(QWidget& root) {
        std::vector<std::string> texts;
        // isVisibleTo asks whether the label would show if root did, so this works on a view that
        // was never shown.
        for (auto* label : root.findChildren<QLabel*>())
            if (label->isVisibleTo(&root)) texts.push_back(label->text().toStdString());
        return texts;
    }
};

TEST_F(ShortcutSheetViewTest, TwoOpensGiveOneWindow) {
    ShortcutSheetView::showWindow(*settings, store);
    ShortcutSheetView* first = ShortcutSheetView::window();
    ShortcutSheetView::showWindow(*settings, store);
    ASSERT_EQ(ShortcutSheetView::window(), first);
    EXPECT_EQ(first->windowTitle().toStdString(), "Shortcuts and Voice Commands");
    EXPECT_TRUE(first->isVisible());
    int sheets = 0;
    // Each comparison adds 0 or 1, so the sum counts the top-level windows with this title.
    for (QWidget* top : QApplication::topLevelWidgets()) sheets += top->windowTitle() == first->windowTitle();
    EXPECT_EQ(sheets, 1);
    first->close();
    EXPECT_EQ(ShortcutSheetView::window(), first);  // closing only hides it
}

TEST_F(ShortcutSheetViewTest, NoMatchShowsTheQueryAboveTheSettingsLink) {
    ShortcutSheetView view(*settings, ShortcutSheet::isAvailable, {});
    view.searchField()->setText("zebra");
    EXPECT_TRUE(view.shown().empty());
    auto labels = visibleLabels(view);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Nothing matches “zebra”."), labels.end());
    auto* noMatch = view.findChild<QLabel*>("noMatch");
    auto* link = view.findChild<QPushButton*>("settingsLink");
    ASSERT_TRUE(noMatch && link);
    view.resize(600, 680);
    // The positions compared below exist only once the view is shown and its layout has run.
    view.show();
    QApplication::processEvents();
    EXPECT_LT(noMatch->mapTo(&view, QPoint()).y(), link->mapTo(&view, QPoint()).y());

    std::optional<SettingsTab> opened;
    SettingsView::setOpener([&](std::optional<SettingsTab> tab) { opened = tab; });
    link->click();
    // The opener captures the local variable by reference and outlives this test unless it is
    // taken out.
    SettingsView::setOpener(nullptr);
    EXPECT_EQ(opened, SettingsTab::general);
}

TEST_F(ShortcutSheetViewTest, FollowsTheSettingsAndShowsTypedPhrasesAsTyped) {
    ShortcutSheetView view(*settings, ShortcutSheet::isAvailable, {});
    // The phrase looks like markup on purpose: a label that read it as rich text would show a bold
    // "go" and lose the tags.
    settings->sendPhraseOn = true;
    settings->sendPhrase = "<b>go</b>";
    QApplication::processEvents();
    auto labels = visibleLabels(view);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "<b>go</b>"), labels.end());
    for (auto* label : view.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    settings->shiftSends = false;
    QApplication::processEvents();
    int rows = 0;
    for (auto* widget : view.findChildren<QWidget*>()) {
        auto* row = dynamic_cast<ShortcutRowView*>(widget);  // no meta-object of its own
        if (!row) continue;
        ++rows;
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
        ASSERT_NE(dim, nullptr);
        EXPECT_DOUBLE_EQ(dim->opacity(), row->row().off ? 0.7 : 1.0) << row->row().id;
        if (row->row().id == "dictate.shift") {
            EXPECT_EQ(row->findChild<QLabel*>("at")->text().toStdString(), "off in Settings");
        }
    }
    // Guards the loop above: if the cast found no rows, its checks would pass without testing
    // anything.
    EXPECT_EQ(rows, static_cast<int>(ShortcutSheet::allRows(view.shown()).size()));
}

}  // namespace
}  // namespace quendra
