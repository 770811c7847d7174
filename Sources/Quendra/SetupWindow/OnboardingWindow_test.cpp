/*
 * Drives the setup window from outside: a test installs the view over an in-memory desktop, opens
 * one flow, lets queued events run, and reads labels, buttons and task marks back by object name
 * or C++ type. A dictation is imitated in two separate steps, a notice posted to the notification
 * centre and text put into a practice field, because the pages judge a try by the two together.
 * Settings, the notification centre and the desktop's clock are shared with the window, so a test
 * can change them and watch the page follow.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"
#include "Sources/Quendra/SetupWindow/SetupBlocks.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

namespace quendra {
namespace {

// Installs the view afresh for each test and uninstalls it in TearDown, before the members below,
// which the view was given, are destroyed.
class SetupWindowFixture : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        testing::offscreenQtApplication();
        make();
        // Accessibility starts switched off, so the practice pages have a warning to show unless a
        // test's progress removes it.
        desk.accessibility().setTrusted(false);
        OnboardingView::install({*settings, desk.dispatcher(), desk.audioHardware(), store, grants, nullptr,
                                 desk.application(), center, loginItem, [] { return false; }, {},
                                 &desk.keyboard()});
    }
    void TearDown() override {
        OnboardingView::uninstall();
        SettingsFixture::TearDown();
    }
    static void settle() {
        // Handling one event can post another, such as a redraw, so the queue is run three times.
        // A longer chain would still be pending on return.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Looked up anew at each call instead of being kept, so a test reads whatever button the
    // window holds now. The window must have been opened first, as the result of window() is not
    // checked.
    QPushButton* mainButton() const { return OnboardingView::window()->findChild<QPushButton*>("mainButton"); }
    std::string stepLabel() const {
        return OnboardingView::window()->findChild<QLabel*>("stepLabel")->text().toStdString();
    }

    // Our widget classes carry no meta-object of their own, so they are told apart by their C++ type.
    template <class Widget>
    std::vector<Widget*> all(const char* name = nullptr) const {
        // Matches keep the order in which findChildren walks the tree, parents first and siblings
        // in sequence. That is why tasks[0] is the hold task and tasks[1] the tap task. A null
        // name accepts widgets of any name, and a derived class passes the cast too, so asking for
        // QLabel also finds a Caption.
        std::vector<Widget*> found;
        for (QWidget* child : OnboardingView::window()->findChildren<QWidget*>())
            if (auto* widget = dynamic_cast<Widget*>(child); widget && (!name || child->objectName() == name))
                found.push_back(widget);
        return found;
    }
    template <class Widget>
    Widget* named(const char* name) const {
        auto found = all<Widget>(name);
        return found.empty() ? nullptr : found.front();
    }
    std::string labelText(const char* name) const {
        // The "(none)" fallback keeps a missing label apart from one that is there with empty
        // text.
        auto* label = named<QLabel>(name);
        return label ? label->text().toStdString() : std::string("(none)");
    }
    std::vector<bool> taskMarks() const {
        std::vector<bool> marks;
        for (auto* task : all<TaskRow>()) marks.push_back(task->done());
        return marks;
    }
    // Posts the notice alone, without text. To imitate a dictation that reached the page, follow
    // it with typeIntoPracticeBox or pressReturn.
    void deliver(bool handsFree, bool sent, bool wake) {
        postDictationNotice(center, handsFree, sent, wake);
        settle();
    }
    // Text arriving in the start-and-stop page's practice box, as a paste puts it there.
    void typeIntoPracticeBox(const std::string& text) {
        auto* box = OnboardingView::window()->findChild<QPlainTextEdit*>("startStopBox");
        ASSERT_NE(box, nullptr);
        // Inserting through the editor emits textChanged, as a real paste does; each call adds at
        // the cursor, so texts run on from one another.
        box->insertPlainText(QString::fromStdString(text));
        settle();
    }
    void pressReturn(QWidget* widget) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent hands the key straight to the widget and returns once it is handled, so this
        // works whether or not the widget has the keyboard focus.
        QApplication::sendEvent(widget, &press);
        settle();
    }

    // Must stay declared before `grants`, whose initialiser calls into it: members are built in
    // declaration order.
    desktop::MemoryDesktop desk;
    foundation::NotificationCenter center;
    PermissionGrants grants{desk.audioHardware(), desk.accessibility(), nullptr};
    servicemanagement::MemoryLoginItem loginItem;
};

TEST_F(SetupWindowFixture, OpensTheSetupFlowAndClosingBeforeDoneLeavesSetupUndone) {
    // With `onboarded` unset, launch asks for the setup flow; the end of this test sets it and
    // gets no flow at all.
    EXPECT_EQ(OnboardingView::launchFlow(*settings), SetupFlow::setup);
    OnboardingView::openWindow(SetupFlow::setup);
    settle();
    QWidget* window = OnboardingView::window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Set Up Quendra");
    EXPECT_EQ(window->size(), QSize(580, 520));
    EXPECT_TRUE(settings->setupOpen.get());
    EXPECT_EQ(stepLabel(), "Step 1 of 8");
    EXPECT_EQ(mainButton()->text(), "Get Started");
    mainButton()->click();
    settle();
    EXPECT_EQ(stepLabel(), "Step 2 of 8");
    EXPECT_FALSE(mainButton()->isEnabled());  // the model is not on disk: a minute's wait
    // The reading voice named by the size of what this computer would download (Kokoro's set, with
    // no Pocket pack installed), as Settings names it.
    bool voiceSized = false;
    for (auto* label : OnboardingView::window()->findChildren<QLabel*>())
        if (label->text().contains("MB, downloads in the background")) {
            EXPECT_TRUE(label->text().contains(" 326 MB,")) << label->text().toStdString();
            // Without this flag the loop would pass silently if no label mentioned the download.
            voiceSized = true;
        }
    EXPECT_TRUE(voiceSized);
    // The model's address stands for the run: the same pointer after the second openWindow shows
    // that the run was not restarted.
    OnboardingModel* first = OnboardingView::model();

    OnboardingView::openWindow(SetupFlow::setup);  // visible, same flow: only brought forward
    EXPECT_EQ(OnboardingView::model(), first);
    OnboardingView::openWindow(SetupFlow::tips);  // another flow: a fresh run
    settle();
    EXPECT_EQ(window->windowTitle(), "Quick Start");
    EXPECT_EQ(stepLabel(), "Tips 1 of 4");

    // Closing early clears `setupOpen` but must leave `onboarded` false, as that setting alone is
    // changed below to make launchFlow return nothing.
    window->close();
    settle();
    EXPECT_FALSE(settings->setupOpen.get());
    EXPECT_FALSE(settings->onboarded.get());
    settings->onboarded = true;
    EXPECT_EQ(OnboardingView::launchFlow(*settings), std::nullopt);
}

TEST_F(SetupWindowFixture, TheLastPageFinishesAndClosesTheWindow) {
    OnboardingView::openWindow(SetupFlow::tour);
    settle();
    EXPECT_EQ(stepLabel(), "Quick tour 1 of 2");
    // This button is found by its visible text, and only its presence on the first page is
    // checked; it is never clicked.
    auto* skip = [&] {
        for (auto* button : OnboardingView::window()->findChildren<QPushButton*>())
            if (button->text() == "Skip") return button;
        return static_cast<QPushButton*>(nullptr);
    }();
    ASSERT_NE(skip, nullptr);
    // The tour has two pages, so one click reaches the last, where the button reads "Finish", and
    // the next click ends the flow.
    mainButton()->click();
    settle();
    EXPECT_EQ(mainButton()->text(), "Finish");
    mainButton()->click();
    settle();
    // Finishing hides the window without destroying it, so window() can still be asked.
    EXPECT_FALSE(OnboardingView::window()->isVisible());
    EXPECT_FALSE(settings->setupOpen.get());
}

TEST_F(SetupWindowFixture, StartAndStopTicksEachTaskByItsKindOfDictation) {
    // Gives the page two reasons to warn at once, Accessibility off and a model still loading,
    // which tests which of them wins.
    settings->modelStatus = ModelStatus::loading();
    OnboardingView::openWindow(SetupFlow::tips);
    settle();
    EXPECT_EQ(taskMarks(), (std::vector<bool>{false, false}));
    // The tasks name the hotkey with its side, as the keyboard's keys are named.
    const auto tasks = all<TaskRow>();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_NE(tasks[0]->text().find("<b>Hold</b> Right Alt, say something, let go."), std::string::npos)
        << tasks[0]->text();
    EXPECT_NE(tasks[1]->text().find("<b>Tap</b> Right Alt once to talk hands-free."), std::string::npos)
        << tasks[1]->text();
    // Accessibility off and the model loading: only the first warning shows.
    EXPECT_EQ(labelText("practiceWarning"),
              "Accessibility is still off, so the hotkey can't work yet. Switch on Quendra in " + PlatformWords::settingsApp() + ", or "
              "skip this for now.");
    deliver(true, false, true);  // started by the wake phrase: nothing
    typeIntoPracticeBox("Hello.");
    EXPECT_EQ(taskMarks(), (std::vector<bool>{false, false}));
    // A held dictation whose text never reached the box (the paste missed it): no tick, now or
    // later, and a later change of the box is the user's own typing.
    deliver(false, false, false);
    // Steps just past the time in which arriving text still counts for the last notice, so that
    // the " Typed." below comes too late to tick anything.
    desk.advance(OnboardingModel::practiceTextSeconds + 0.1);
    EXPECT_EQ(taskMarks(), (std::vector<bool>{false, false}));
    typeIntoPracticeBox(" Typed.");
    EXPECT_EQ(taskMarks(), (std::vector<bool>{false, false}));
    deliver(true, false, false);
    EXPECT_EQ(taskMarks(), (std::vector<bool>{false, false}));  // told before the text is pasted
    typeIntoPracticeBox(" Tapped.");
    EXPECT_EQ(taskMarks(), (std::vector<bool>{false, true}));
    // Only the tap task is ticked so far, and the closing line needs both.
    EXPECT_EQ(named<Done>(nullptr), nullptr);
    deliver(false, false, false);
    typeIntoPracticeBox(" Held.");
    EXPECT_EQ(taskMarks(), (std::vector<bool>{true, true}));
    auto* done = named<Done>(nullptr);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), "That's it. It works the same way in any app.");
    // The closing line and the warning are alternatives on the page, so the warning goes although
    // Accessibility is still off.
    EXPECT_EQ(named<QLabel>("practiceWarning"), nullptr);
    EXPECT_FALSE(mainButton()->isDefault());  // Return stays with the practice box
}

// On KDE Plasma, whose desktop lets the user choose the shortcut's key in its settings: the
// start-and-stop page tells where, with the links to bind until then, and the key once chosen.
TEST_F(SetupWindowFixture, TheStartAndStopPageKeepsTheLinksUntilTheDesktopsShortcutHasAKey) {
    DesktopShortcutStatus status("KDE", DesktopShortcutState::notStarted());
    // The fixture's install had no desktop shortcut status, so the view is taken down and
    // installed again with one.
    OnboardingView::uninstall();
    OnboardingView::install({*settings, desk.dispatcher(), desk.audioHardware(), store, grants, nullptr,
                             desk.application(), center, loginItem, [] { return false; }, {}, &desk.keyboard(), {},
                             &status});
    OnboardingView::openWindow(SetupFlow::tips);
    settle();
    EXPECT_NE(labelText("desktopShortcutNote").find("Until there is one, bind a key to quendra://start (press)"),
              std::string::npos)
        << labelText("desktopShortcutNote");
    status.set(DesktopShortcutState::choosing());
    settle();
    EXPECT_EQ(labelText("desktopShortcutNote"),
              "Choose the dictation key in System Settings › Shortcuts › Quendra. Until then, bind a key to "
              "quendra://start (press) and quendra://stop (release) in your desktop's keyboard settings.");
    status.set(DesktopShortcutState::ready("Meta+D"));
    settle();
    EXPECT_EQ(labelText("desktopShortcutNote"),
              "Your desktop's shortcut dictates: Meta+D. Change it in System Settings › Shortcuts › Quendra.");
    // Where Quendra hears the keys itself and the desktop gives no shortcut, nothing is said.
    status.set(DesktopShortcutState::unavailable().hearingKeys());
    settle();
    EXPECT_EQ(named<QLabel>("desktopShortcutNote"), nullptr);
    // `status` is a local that ends with this test body, before TearDown runs, so the view that
    // was given its address is removed here. TearDown then calls uninstall a second time.
    OnboardingView::uninstall();
}

TEST_F(SetupWindowFixture, TheSendingPageOffersAPhraseAndSaysHowEachTryWent) {
    // The command word is given with a capital, while the offered phrase shows it in lower case:
    // "Power" becomes “power send”.
    CommandWord::ScopedOverride power("Power");
    // An empty phrase is what makes the page show the offer button instead of the phrase block.
    settings->sendPhrase = "";
    OnboardingView::openWindow(SetupFlow::tour);
    settle();
    auto* offer = named<QPushButton>("offerSendPhrase");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->text(), "Use “power send” as my send phrase");
    offer->click();
    settle();
    EXPECT_EQ(settings->sendPhrase.get(), "power send");
    EXPECT_NE(logText().find("send phrase set from setup"), std::string::npos);
    // A phrase is now set, so the rebuilt page takes its other branch; `offer` belonged to the
    // earlier page and is not used from here on.
    EXPECT_EQ(named<QPushButton>("offerSendPhrase"), nullptr);

    auto* field = named<QLineEdit>("chatField");
    ASSERT_NE(field, nullptr);
    desk.advance(0.3);  // a quarter second after the page showed, the field has the keyboard
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field);
    deliver(false, false, false);
    EXPECT_EQ(QApplication::focusWidget(), field);  // and keeps it across the redraw
    EXPECT_EQ(labelText("sendNote"),
              "Pasted, not sent. Without “power send”, your words wait in the box until you press Return.");
    field->setText("Yes, nearly.");
    // No notice of a sent dictation came before this Return, so it counts as the user's own key
    // press.
    pressReturn(field);
    EXPECT_EQ(labelText("sendNote"), "Sent by hand. Now try it with “power send” at the end.");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(named<QLineEdit>("chatField"), field);  // the same field, across the redraws

    // This time the notice says the phrase sent the text, so the next Return is credited to the
    // phrase and the note becomes a Done line instead of a Caption.
    deliver(false, true, false);
    field->setText("Yes, the draft is ready.");
    pressReturn(field);  // the Return the phrase pressed
    auto* sent = named<Done>("sendNote");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->text(), "Sent. “power send” pressed Return for you and was not typed.");
    field->setText("   ");
    pressReturn(field);  // a blank draft changes nothing
    EXPECT_EQ(named<Done>("sendNote")->text(), sent->text());
}

TEST_F(SetupWindowFixture, PhrasesAreShownAsTypedNeverAsMarkup) {
    // The phrase block is rich text, so a raw phrase would be read there as an image tag. It has
    // to arrive escaped, with "<img" turned into "&lt;img".
    settings->sendPhrase = "<img src=/tmp/x.png>";
    OnboardingView::openWindow(SetupFlow::tour);
    settle();
    const std::string block = labelText("phraseBlock");
    EXPECT_EQ(block.find("<img"), std::string::npos);
    EXPECT_NE(block.find("&lt;img src=/tmp/x.png&gt;"), std::string::npos);
    deliver(false, false, false);
    auto* note = named<Caption>("sendNote");
    ASSERT_NE(note, nullptr);
    // The note needs no escaping because a plain-text label shows markup characters literally.
    EXPECT_EQ(note->textFormat(), Qt::PlainText);
}

TEST_F(SetupWindowFixture, TheWakeSwitchLogsAndTheBadgeFollowsTheSetting) {
    settings->listenTest = false;
    OnboardingView::openWindow(SetupFlow::tour);
    settle();
    // Moves from the tour's sending page to its second page, the one with the wake switch.
    mainButton()->click();
    settle();
    EXPECT_EQ(labelText("wakeBadge"), "OFF");
    named<QCheckBox>("wakeSwitch")->click();
    settle();
    EXPECT_TRUE(settings->listenTest.get());
    EXPECT_NE(logText().find("wake phrase listening on (setup page)"), std::string::npos);
    EXPECT_EQ(labelText("wakeBadge"), "ON");
    // Changes the setting directly and not through the switch. The page must follow, yet the last
    // check expects no "off" line in the log, so redrawing the switch must not act like a click on
    // it.
    settings->listenTest = false;  // Ctrl+Alt+L elsewhere
    settle();
    EXPECT_EQ(labelText("wakeBadge"), "OFF");
    EXPECT_FALSE(named<QCheckBox>("wakeSwitch")->isChecked());
    EXPECT_EQ(logText().find("wake phrase listening off"), std::string::npos);
}

TEST_F(SetupWindowFixture, TheDonePageRecapsTheHotkeyAndOnlySetupAsksAtLogin) {
    OnboardingView::openWindow(SetupFlow::tips);
    settle();
    // The tips flow has four pages, so three skips from the first land on the done page.
    for (int i = 0; i < 3; ++i) OnboardingView::model()->skip();
    settle();
    auto rows = all<RecapRow>();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->text(), "<b>Hold Right Alt</b> to talk. Tap it for hands-free, tap again to stop.");
    // The login question belongs to the setup flow alone, although both flows end on the same
    // page.
    EXPECT_EQ(named<QCheckBox>("askAtLogin"), nullptr);
    EXPECT_EQ(mainButton()->text(), "Finish");

    OnboardingView::openWindow(SetupFlow::setup);
    settle();
    while (OnboardingView::model()->page() != SetupPage::done) OnboardingView::model()->skip();
    settle();
    auto* ask = named<QCheckBox>("askAtLogin");
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->isChecked());
}

}  // namespace
}  // namespace quendra
