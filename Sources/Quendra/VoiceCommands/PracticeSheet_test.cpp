/*
 * Drives the sheet as a user would, pressing its buttons by title and posting dictations on the
 * centre it listens to. One test walks from Watch to Done, and the other ends a practice early in
 * two ways. Both check that the practicing setting is cleared.
 */
#include "Sources/Quendra/VoiceCommands/PracticeSheet.hpp"

#include "Sources/Quendra/VoiceCommands/ViewFixture.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include <QApplication>
#include <QPushButton>

namespace quendra {
namespace {

class PracticeSheetTest : public testing::ViewFixture {
protected:
    void press(PracticeSheet& sheet, const std::string& title) {
        QApplication::processEvents();  // rebuilt buttons show on the next turn
        // Only visible buttons count, and the search ends at the first match, because running the
        // events after the click can delete the other buttons in the list.
        for (auto* button : sheet.findChildren<QPushButton*>())
            if (button->text().toStdString() == title && button->isVisible()) {
                button->click();
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no button " << title;
    }
    bool hasButton(PracticeSheet& sheet, const std::string& title) {
        for (auto* button : sheet.findChildren<QPushButton*>())
            if (button->text().toStdString() == title) return true;
        return false;
    }
    void dictate(const std::string& heard, const std::string& end) {
        // Posts what heard() reads, under the name the sheet observes.
        center.post("QuendraDictationHeard", {{"heard", heard}, {"end", end}, {"outcome", std::string("pasted")}});
        QApplication::processEvents();
    }
    foundation::NotificationCenter center;
    int closed = 0;
};

TEST_F(PracticeSheetTest, TwoGoodTriesOfferFinishAndClosingClearsThePractice) {
    // The command must start out off, or the last step would not offer to turn it on.
    settings->sendPhraseOn = false;
    PracticeSheet sheet(VoiceCommand::send, *settings, center, nullptr, [this] { ++closed; });
    sheet.show();
    EXPECT_EQ(settings->practicing.get(), VoiceCommand::send);
    dictate("see you, power send", "send");  // on Watch: ignored
    EXPECT_EQ(sheet.wins(), 0);
    press(sheet, "Your turn");
    dictate("Yes, the draft is ready, power send.", "send");
    // A bad try in second place shows that the count stays at 1 instead of starting over.
    dictate("Power send, yes.", "none");
    EXPECT_EQ(sheet.wins(), 1);
    EXPECT_FALSE(sheet.feedback()->ok);
    EXPECT_FALSE(hasButton(sheet, "Finish"));
    dictate("Ready, power sand.", "send");
    // One good try was counted before these two, so one more reaches 2 and a further one cannot
    // raise it.
    dictate("Again, power send.", "send");
    EXPECT_EQ(sheet.wins(), 2);
    EXPECT_EQ(sheet.findChild<Caption*>("goodTries")->text().toStdString(), "2 good tries. Nice! Press Finish.");
    press(sheet, "Finish");
    EXPECT_EQ(sheet.step(), 3);
    press(sheet, "Turn it on");
    // Looks in the store, so the change must have been written through.
    EXPECT_EQ(store.boolValue("sendPhraseOn"), true);
    press(sheet, "Done");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(settings->practicing.get(), std::nullopt);
}

TEST_F(PracticeSheetTest, EscapeOrClosingFromOutsideAlsoEndsThePractice) {
    for (int way = 0; way < 2; ++way) {
        PracticeSheet sheet(VoiceCommand::read, *settings, center, nullptr, [this] { ++closed; });
        sheet.show();
        ASSERT_EQ(settings->practicing.get(), VoiceCommand::read);
        // reject() emits the signal that leads to closeSheet(), while hide() only reaches
        // hideEvent().
        if (way == 0) sheet.reject();  // Escape
        else sheet.hide();
        EXPECT_EQ(settings->practicing.get(), std::nullopt) << way;
    }
    EXPECT_EQ(closed, 1);  // only Escape goes through the close action; hiding is the opener's own doing
    EXPECT_EQ(PracticeTexts::of(VoiceCommand::read, *settings).title, "Practice: Power Read");
}

}  // namespace
}  // namespace quendra
