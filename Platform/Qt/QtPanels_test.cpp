/*
 * Drives the panels on a live desktop and checks what they answer and show. A modal call blocks
 * its caller, so a test first schedules a repeating timer on the main run loop, then opens the
 * panel; the timer fires inside the panel's own wait, finds it through
 * QApplication::activeModalWidget and answers it. Alerts are answered either by real xdotool input
 * or by calls on the box, file dialogs by calls on the dialog. Timers capture locals by reference
 * and are invalidated once the modal call returns. About and floating panels do not block, so
 * those tests wait for window state with waitUntil.
 */
#include "Platform/Qt/QtPanels.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::waitUntil;

// What xdotool does to the alert once it shows: click the button with that title, or press a key.
struct Gesture {
    std::string clickButton;  // empty: press `key`
    // A key name as xdotool spells it, such as "Escape"; also used for the keyup after the alert
    // closes.
    std::string key;
};

// Runs `alert` modally while a timer on the main loop, once the alert is up, hands xdotool the
// gesture as a person's mouse or keyboard would make it. An alert still up after 15 s is closed,
// and the test fails.
int answerWithXdotool(QtPanels& panels, const appkit::Alert& alert, const Gesture& gesture,
                      std::vector<std::string>& seenButtons) {
    bool sent = false, timedOut = false;
    // Rejecting the box ends the modal wait, so a lost gesture becomes a failed expectation
    // instead of a test run that hangs.
    auto rescue = foundation::RunLoop::main().postAfter(15, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timedOut = true;
            box->reject();
        }
    });
    foundation::TimerHandle poll;
    // Must be scheduled before runModal, which does not return until the alert is answered. Every
    // 50 ms it looks for a visible box, and the gesture goes out once only.
    poll = foundation::RunLoop::main().scheduleRepeating(0.05, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (sent || !box || !box->isVisible()) return;
        sent = true;
        poll.invalidate();
        seenButtons.clear();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seenButtons.push_back(button->text().toStdString());
            if (button->text().toStdString() == gesture.clickButton) target = button;
        }
        QStringList arguments;
        // The click goes to screen coordinates, hence the mapping from the button's own rectangle.
        // With no button of that title, the key branch below is taken.
        if (target) {
            QPoint centre = target->mapToGlobal(target->rect().center());
            arguments << "mousemove" << "--sync" << QString::number(centre.x()) << QString::number(centre.y())
                      << "click" << "1";
        } else {
            // Keys go to the focused window, so xdotool first waits for a window with exactly this
            // title and focuses it.
            arguments << "search" << "--sync" << "--name" << "^Quendra$" << "windowfocus" << "--sync" << "key"
                      << QString::fromStdString(gesture.key);
        }
        // Detached, because this callback runs on the thread that must handle the click or key;
        // waiting here for xdotool would hold up Qt's loop.
        QProcess::startDetached("xdotool", arguments);
    });
    int answer = panels.runModal(alert);
    // Both callbacks refer to this function's locals, so neither may outlive the call. A rescue
    // left running could also reject a box that a later test has open.
    poll.invalidate();
    rescue.invalidate();
    // The alert goes away on the key's press, and xdotool's release can miss the server then: the
    // key would keep repeating into the next test's windows (a file dialog closed by Escape).
    if (!gesture.key.empty()) QProcess::execute("xdotool", {"keyup", QString::fromStdString(gesture.key)});
    EXPECT_FALSE(timedOut) << "xdotool never answered the alert";
    return answer;
}

TEST(QtPanels, AnAlertAnswersTheIndexOfTheButtonClicked) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    struct Case {
        appkit::Alert alert;
        Gesture gesture;
        int expected;
    };
    // No cancel index is given, so Escape has to fall back to the last button, "Cancel", at index
    // 2.
    const appkit::Alert threeButtons{"Replace the vocabulary?", "The imported list has 40 words.",
                                     {"Replace", "Merge", "Cancel"}, appkit::AlertStyle::warning, std::nullopt};
    // The expected number is the position in the alert's own button list: "Merge" is 1, "Replace"
    // is 0. The last case has an empty list, for which a single "OK" must appear and answer 0.
    const std::vector<Case> cases = {
        {threeButtons, {"Merge", ""}, 1},
        {threeButtons, {"Replace", ""}, 0},
        {threeButtons, {"", "Escape"}, 2},  // Escape answers the last button
        {{"Model downloaded", "", {}, appkit::AlertStyle::informational, std::nullopt}, {"OK", ""}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> seen;
        EXPECT_EQ(answerWithXdotool(panels, c.alert, c.gesture, seen), c.expected)
            << c.alert.messageText << " / " << c.gesture.clickButton << c.gesture.key;
        std::vector<std::string> expectedButtons = c.alert.buttons.empty() ? std::vector<std::string>{"OK"} : c.alert.buttons;
        // Both lists are sorted because only the titles matter here; a message box may list its
        // buttons in another order than the alert does.
        std::sort(seen.begin(), seen.end());
        std::sort(expectedButtons.begin(), expectedButtons.end());
        EXPECT_EQ(seen, expectedButtons);
    }
}

TEST(QtPanels, TheAlertsCancelButtonAnswersEscapeAndClosing) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    std::string escapeTitle;
    foundation::TimerHandle poll;
    poll = foundation::RunLoop::main().scheduleRepeating(0.05, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.invalidate();
        if (box->escapeButton()) escapeTitle = box->escapeButton()->text().toStdString();
        box->reject();  // closed without a button, as Escape does when no button takes it
    });
    // The cancel index 1 names the middle button, so an answer of 1 cannot come from the fallback
    // to the last button, which would give 2.
    const appkit::Alert alert{"Switch?", "", {"Switch", "Keep", "Later"}, appkit::AlertStyle::warning, 1};
    EXPECT_EQ(panels.runModal(alert), 1);
    poll.invalidate();
    EXPECT_EQ(escapeTitle, "Keep");
}

TEST(QtPanels, AnAlertsCheckboxIsAnsweredWithTheButton) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    // Both states are run, so an answer that ignores the checkbox fails in one of them.
    for (const bool tick : {true, false}) {
        std::string checkboxTitle;
        foundation::TimerHandle poll;
        poll = foundation::RunLoop::main().scheduleRepeating(0.05, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.invalidate();
            // The checkbox is set before the button is clicked, since the click ends the alert and
            // its state is read for the answer.
            if (QCheckBox* checkbox = box->checkBox()) {
                checkboxTitle = checkbox->text().toStdString();
                checkbox->setChecked(tick);
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Not Now") button->click();
        });
        appkit::Alert alert;
        alert.messageText = "Start Quendra?";
        alert.buttons = {"Start", "Not Now"};
        EXPECT_EQ(panels.runAlert(alert, "Don't ask at login again"), (appkit::AlertAnswer{1, tick}));
        poll.invalidate();
        EXPECT_EQ(checkboxTitle, "Don't ask at login again");
    }
}

// What a file dialog showed once it was up, before it was answered as a user would: cancelled
// without `typed`, else confirmed after `typed` replaced the file name (as it stands when empty).
struct SeenDialog {
    QString title, acceptLabel, directory;
    QStringList filters;
    bool saving = false;
};

// `run` opens the panel and blocks until it is answered; its result is handed back unchanged. The
// timer that answers the dialog therefore has to be in place before `run` is called.
template <class Run>
auto answerFileDialog(const std::optional<std::string>& typed, SeenDialog& seen, Run run) {
    bool answered = false;
    foundation::TimerHandle poll;
    poll = foundation::RunLoop::main().scheduleRepeating(0.05, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (answered || !dialog || !dialog->isVisible()) return;
        answered = true;
        poll.invalidate();
        // Copied before the dialog is answered, while it is certain to exist still.
        seen = {dialog->windowTitle(), dialog->labelText(QFileDialog::Accept), dialog->directory().absolutePath(),
                dialog->nameFilters(), dialog->acceptMode() == QFileDialog::AcceptSave};
        // `typed` has three meanings: nullopt cancels, an empty string confirms the name already
        // in the field, and other text replaces that name first.
        if (!typed) return dialog->reject();
        if (!typed->empty())
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(QString::fromStdString(*typed));
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // cast still reaches QFileDialog's version.
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own checks run
    });
    // Ends the wait if the dialog is still up after 15 s, for example because Qt's checks refused
    // the name. `answered` is true in that case, so it is the caller's comparison of the path that
    // fails.
    auto rescue = foundation::RunLoop::main().postAfter(15, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    auto answer = run();
    poll.invalidate();
    rescue.invalidate();
    EXPECT_TRUE(answered) << "the file dialog never showed";
    return answer;
}

// A temporary folder that lasts as long as the object. The process id keeps concurrent test
// processes apart, but two of these alive in one process would share a path, and the first
// destroyed would delete the other's files.
struct ScratchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("quendra-panels-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
};

TEST(QtPanels, TheOpenPanelOffersItsTypesInItsFolderAndAnswersTheFileChosenOrNothing) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    ScratchFolder folder;
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // open panel is asked to choose it.
    std::ofstream(folder.path / "words.csv") << "Zorblat,zor blat\n";
    const appkit::FilePanelOptions options{"Choose a word list", {"txt", "csv"}, folder.path, "Add", ""};
    SeenDialog seen;
    auto chosen = answerFileDialog("words.csv", seen, [&] { return panels.runOpenPanel(options); });
    EXPECT_EQ(chosen, folder.path / "words.csv");
    EXPECT_EQ(seen.title, "Choose a word list");
    EXPECT_EQ(seen.acceptLabel, "Add");
    EXPECT_EQ(seen.directory.toStdString(), folder.path.string());
    // The two extensions are joined into one filter, so files of either type are listed together.
    EXPECT_EQ(seen.filters, QStringList{"Files (*.txt *.csv)"});
    EXPECT_FALSE(seen.saving);

    EXPECT_EQ(answerFileDialog(std::nullopt, seen, [&] { return panels.runOpenPanel(options); }), std::nullopt);
}

TEST(QtPanels, TheSavePanelProposesItsNameAndAddsTheTypesExtensionToANameTypedWithoutOne) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    ScratchFolder folder;
    // The empty first field leaves the panel without a message; its title is then expected to be
    // the application's name.
    const appkit::FilePanelOptions options{"", {"txt"}, folder.path, "", "Quendra dictionary.txt"};
    SeenDialog seen;
    auto proposed = answerFileDialog("", seen, [&] { return panels.runSavePanel(options); });
    EXPECT_TRUE(seen.saving);
    EXPECT_EQ(seen.title, "Quendra");
    EXPECT_EQ(proposed, folder.path / "Quendra dictionary.txt");
    // "my words" has no extension, so the sole type "txt" is added, giving "my words.txt". The
    // proposed name above already ends in .txt and must not gain a second one.
    auto typed = answerFileDialog("my words", seen, [&] { return panels.runSavePanel(options); });
    EXPECT_EQ(typed, folder.path / "my words.txt");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "my words.txt"));  // choosing writes nothing
}

TEST(QtPanels, TheAboutPanelShowsTheVersionsAndTheCreditsLinkAndIsOneWindow) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    panels.showAboutPanel({"0.1.0", "dev", "Speech by Velomir <3", "https://quendra.app/credits", "Made from A & B\nlicensed C"});
    QMessageBox* about = panels.aboutPanel();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(waitUntil([&] { return about->isVisible(); }));
    // The panel's text is HTML, so characters of the plain input must arrive escaped: "<" as
    // "&lt;", "&" as "&amp;", and a newline as "<br>".
    const QString text = about->text();
    EXPECT_TRUE(text.contains("Version 0.1.0 (dev)")) << text.toStdString();
    EXPECT_TRUE(text.contains("<a href=\"https://quendra.app/credits\">Speech by Velomir &lt;3</a>")) << text.toStdString();
    EXPECT_TRUE(text.contains("Made from A &amp; B<br>licensed C")) << text.toStdString();
    // A second call must reuse the same box and replace its whole text: with no credits or link
    // given, no href from the first call may remain.
    panels.showAboutPanel({"0.1.1", "7", "", ""});
    EXPECT_EQ(panels.aboutPanel(), about);
    EXPECT_TRUE(about->text().contains("Version 0.1.1 (7)"));
    EXPECT_FALSE(about->text().contains("href"));
    about->close();
}

// scripts/desktop-test runs Xvfb with one 800-pixel-high screen.
using testing::screenHeight;

TEST(QtPanels, AFloatingPanelSitsWhereItsFrameSaysShowsWithoutTheFocusAndCanLetClicksThrough) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    appkit::FloatingPanelStyle style;
    auto panel = panels.makeFloatingPanel(style, {{100, 50}, {300, 40}});
    // The floating panel is held through its interface, so its Qt window is looked up by the flag
    // that refuses focus. It must exist before the panel is first shown.
    auto findWindow = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowFlags() & Qt::WindowDoesNotAcceptFocus) return widget;
        return static_cast<QWidget*>(nullptr);
    };
    QWidget* window = findWindow();
    ASSERT_NE(window, nullptr);
    // Panel frames count y upwards from the bottom of the screen, Qt downwards from the top. On
    // the 800-pixel screen the top edge is 800 - 50 - 40 = 710.
    EXPECT_EQ(window->geometry(), QRect(100, screenHeight - 50 - 40, 300, 40));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(panel->isVisible());

    QWindow* focusedBefore = QGuiApplication::focusWindow();
    panel->orderFront();
    // Waits until the window is exposed, not just marked visible, so the focus comparison that
    // follows is made with the panel really on screen.
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible() && window->windowHandle()->isExposed(); }));
    EXPECT_EQ(QGuiApplication::focusWindow(), focusedBefore);

    panel->setIgnoresMouseEvents(true);
    // Checked on the QWindow, the native side of the widget. Changing flags through
    // QWidget::setWindowFlags hides a window, which is why visibility is checked again next.
    EXPECT_TRUE(window->windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel->isVisible());  // still up
    panel->setIgnoresMouseEvents(false);
    EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowTransparentForInput);

    panel->setFrame({{0, 0}, {200, 20}});
    // The same flip with the frame at the bottom edge: 800 - 0 - 20 = 780.
    EXPECT_EQ(window->geometry(), QRect(0, screenHeight - 20, 200, 20));
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
}

TEST(QtPanels, AFloatingPanelHoldsItsContentFadesKeepsAChildAboveAndReportsMoves) {
    SKIP_WITHOUT_DESKTOP();
    QtPanels panels;
    appkit::FloatingPanelStyle style;
    auto bar = panels.makeFloatingPanel(style, {{100, 50}, {300, 62}});
    auto grip = panels.makeFloatingPanel(style, {{109, 83}, {20, 24}});
    QWidget content;
    bar->setContent(&content);
    int moves = 0;
    bar->setFrameObserver([&] { ++moves; });
    bar->orderFront();
    // The content has no size of its own set here; the panel has to stretch it to its full 300 by
    // 62 frame.
    ASSERT_TRUE(waitUntil([&] { return content.isVisible() && content.size() == QSize(300, 62); }));

    bar->setAlphaValue(0.5);
    // A tolerance is needed because Qt stores a widget's window opacity in steps of 1/255: 0.5
    // becomes 127/255, about 0.498.
    EXPECT_NEAR(bar->alphaValue(), 0.5, 0.01);
    EXPECT_TRUE(bar->ignoresMouseEvents() == style.ignoresMouseEvents);

    bar->addChild(*grip);
    EXPECT_TRUE(grip->hasParent());
    EXPECT_FALSE(bar->hasParent());
    // On the Qt side the child link shows as a transient parent, which asks the window system to
    // keep the grip above the bar. The grip's window is found by that link.
    QWidget* gripWindow = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() && widget->windowHandle()->transientParent()) gripWindow = widget;
    ASSERT_NE(gripWindow, nullptr);
    bar->removeChild(*grip);
    EXPECT_FALSE(grip->hasParent());

    bar->setFrame({{120, 50}, {420, 104}});
    // At least one report is expected rather than an exact count, since a change of both position
    // and size can arrive as separate events.
    EXPECT_TRUE(waitUntil([&] { return moves > 0 && content.size() == QSize(420, 104); }));
    bar->setContent(nullptr);
    EXPECT_EQ(content.parentWidget(), nullptr);  // the caller keeps its widget
}

}  // namespace
}  // namespace qtdesktop
