/*
 * Draws menus through QtMenuRenderer and QtStatusItem in a running Qt session and compares the
 * result with fixed texts, keys and counts. The renderer tests read the QAction objects of a plain
 * QMenu. The registration test goes further out: it takes the item's bus name from the fake
 * watcher's call log, then reads, opens and clicks the exported menu over D-Bus as a tray host
 * would. TrayMenu supplies the menu and collects what the delegate and the actions were told.
 * Whatever arrives through the event loop is awaited with waitUntil before it is checked.
 */
#include "Platform/Qt/QtStatusBar.hpp"

#include <QAction>
#include <QDBusVariant>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "Platform/AppKit/Menu.hpp"
#include "Platform/Qt/QtMenuRenderer.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::callAndWait;
using testing::mockCalls;
using testing::shownLines;
using testing::waitUntil;

// The name is also the service that mockCalls asks for its call log, so the owner of this name on
// the test bus has to be a dbusmock fake.
const QString watcher = "org.kde.StatusNotifierWatcher";

// Counts instead of flags, so a menu that announces one opening twice fails the tests as surely as
// one that stays silent.
struct CountingDelegate final : appkit::MenuDelegate {
    int updates = 0, opens = 0, closes = 0;
    void menuNeedsUpdate(appkit::Menu&) override { ++updates; }
    void menuWillOpen(appkit::Menu&) override { ++opens; }
    void menuDidClose(appkit::Menu&) override { ++closes; }
};

// The actions capture `this` and append to `chosen`, so a TrayMenu has to stay where it was made
// for as long as its entries can be clicked; a copy's entries would still write to the first one.
struct TrayMenu {
    std::shared_ptr<appkit::Menu> menu = std::make_shared<appkit::Menu>();
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<appkit::MenuItem> status, dictate, paste, about, quit;
    std::vector<std::string> chosen;

    // Eight items go in and eight lines are expected in the tray, though not the same eight: the
    // hidden one drops out and the submenu's single entry adds a line of its own.
    TrayMenu() {
        status = appkit::MenuItem::make("Ready");
        status->enabled = false;
        dictate = appkit::MenuItem::make("Dictate", [this] { chosen.push_back("Dictate"); }, "d");
        dictate->checked = true;
        paste = appkit::MenuItem::make("Paste Last", [this] { chosen.push_back("Paste Last"); }, "v");
        // Control and option with the global flag make this the one key that the tray keeps as a
        // shortcut, read back as [Control+Alt+V]. The keys of Dictate and Quit are not global and
        // come back as access keys.
        paste->keyEquivalentModifiers = appkit::ModifierFlag::control | appkit::ModifierFlag::option;
        paste->keyIsGlobal = true;
        auto hiddenItem = appkit::MenuItem::make("Developer Tools", [this] { chosen.push_back("Developer Tools"); });
        // It has a title and an action like its neighbours, so the hidden flag alone is what must
        // keep it out of the exported lines.
        hiddenItem->hidden = true;
        auto more = appkit::MenuItem::make("More");
        more->submenu = std::make_shared<appkit::Menu>("More");
        about = appkit::MenuItem::make("About Quendra", [this] { chosen.push_back("About Quendra"); });
        more->submenu->addItem(about);
        quit = appkit::MenuItem::make("Quit Quendra", [this] { chosen.push_back("Quit Quendra"); }, "q");
        for (auto item : {status, appkit::MenuItem::separator(), dictate, paste, hiddenItem, more, appkit::MenuItem::separator(), quit})
            menu->addItem(item);
        menu->setDelegate(delegate);
    }
};

// Each key as it works where the menu is: in the window every key is the action's shortcut (the
// window is active while its rows are used); in the tray a global key stays a shortcut and the
// menu's own keys become access keys, since a tray host delivers none of its menu's shortcuts.
// The same QMenu is redrawn when it moves.
TEST(QtMenuRenderer, KeysAreShortcutsInTheWindowAndTheMenusOwnKeysAccessKeysInTheTray) {
    // The macro returns from the test, so it has to stand here in the test's own body, before the
    // first widget is made: without a desktop there is no QApplication, and a QWidget cannot live
    // without one.
    SKIP_WITHOUT_DESKTOP();
    using namespace appkit::ModifierFlag;
    struct Case {
        const char* title;
        std::string key;
        uint64_t modifiers;
        bool global;
        const char *windowText, *windowShortcut, *trayText, *trayShortcut;
    };
    const Case cases[] = {
        {"Quit Quendra", "q", command, false, "Quit Quendra", "Ctrl+Q", "&Quit Quendra", ""},
        {"Settings\u2026", ",", command, false, "Settings\u2026", "Ctrl+,", "Settings\u2026", ""},
        {"Redo", "d", command | shift, false, "Redo", "Ctrl+Shift+D", "Re&do", ""},
        {"Apps & Websites", "w", command, false, "Apps && Websites", "Ctrl+W", "Apps && &Websites", ""},
        {"Enable Listening", "l", control | option, true, "Enable Listening", "Ctrl+Alt+L", "Enable Listening",
         "Ctrl+Alt+L"},
        {"About Quendra", "", command, false, "About Quendra", "", "About Quendra", ""},
    };
    // Declared before the renderer that refers to it, so it is destroyed after it.
    QMenu target;
    QtMenuRenderer renderer(target);
    auto menu = std::make_shared<appkit::Menu>();
    for (const Case& c : cases) {
        auto item = appkit::MenuItem::make(c.title, [] {}, c.key);
        item->keyEquivalentModifiers = c.modifiers;
        item->keyIsGlobal = c.global;
        menu->addItem(item);
    }
    renderer.show(menu);
    // A failed ASSERT leaves just this lambda, which is enough to keep the loop from indexing past
    // a short list of actions. The list is fetched anew on each call, so the check holds whether a
    // redraw keeps the QAction objects or replaces them.
    auto expectDrawn = [&](bool tray) {
        const auto actions = target.actions();
        ASSERT_EQ(actions.size(), qsizetype(std::size(cases)));
        for (size_t at = 0; at < std::size(cases); ++at) {
            const Case& c = cases[at];
            SCOPED_TRACE(std::string(c.title) + (tray ? " in the tray" : " in the window"));
            EXPECT_EQ(actions[at]->text().toStdString(), tray ? c.trayText : c.windowText);
            EXPECT_EQ(actions[at]->shortcut().toString().toStdString(), tray ? c.trayShortcut : c.windowShortcut);
        }
    };
    // No place has been named yet, so this also pins the window as the place a renderer draws for
    // at first. The return to the window at the end shows that the tray's access keys leave no
    // trace in the texts.
    expectDrawn(false);
    renderer.drawFor(appkit::MenuPlace::tray);
    expectDrawn(true);
    renderer.drawFor(appkit::MenuPlace::window);
    expectDrawn(false);
}

// The window with the menu took the focus where the compositor cannot be asked not to: the
// focus goes back where it can, else the window is minimized and the desktop's notice says where
// the menu is; a window without the focus is left alone.
TEST(QtStatusItem, AMenuWindowThatTookTheFocusGivesItBackOrIsMinimizedWithANotice) {
    SKIP_WITHOUT_DESKTOP();
    struct Case {
        const char* name;
        bool active, canGiveBack;
        int givenBack;
        bool minimized, noticed;
    };
    // The table covers both ways out for a focused window and the one case that must do nothing.
    // An empty function stands for a desktop where nothing can give the focus back.
    for (const Case& c : {Case{"focused, nothing gives it back", true, false, 0, true, true},
                          Case{"focused, given back", true, true, 1, false, false},
                          Case{"never focused", false, false, 0, false, false}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setWindowTitle("Quendra");
        window.resize(200, 120);
        window.show();
        if (c.active) {
            window.activateWindow();
            // Activation is granted by the window system and arrives through the event loop.
            // Without this wait the window would still count as unfocused and
            // settleMenuWindowFocus would leave it alone, failing the two focused cases.
            ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        }
        int givenBack = 0;
        std::vector<std::pair<std::string, std::string>> notices;
        std::vector<std::string> reports;
        settleMenuWindowFocus(
            window, c.canGiveBack ? std::function<void()>([&] { ++givenBack; }) : std::function<void()>(),
            [&](const std::string& line) { reports.push_back(line); },
            [&](const std::string& title, const std::string& body) { notices.emplace_back(title, body); });
        EXPECT_EQ(givenBack, c.givenBack);
        EXPECT_EQ(window.isMinimized(), c.minimized);
        if (c.noticed) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].first, "Quendra's menu is in its minimized window");
            EXPECT_NE(notices[0].second.find("the menu is in the Quendra window, minimized"), std::string::npos);
            // The log line is the notice itself behind a prefix: "status item: ", the title, ". "
            // and the body. A change to either text therefore has to reach both places.
            EXPECT_EQ(reports,
                      std::vector<std::string>{"status item: " + notices[0].first + ". " + notices[0].second});
        } else {
            EXPECT_TRUE(notices.empty());
            EXPECT_TRUE(reports.empty());
        }
        window.hide();
    }
}

TEST(QtStatusItem, RegistersWithTheTrayHostAndExportsEveryShownItem) {
    SKIP_WITHOUT_DESKTOP();
    // The fake's log also holds registrations of items made earlier in the run, so a new one is
    // recognised by the count going up, not by the log being filled.
    const size_t registeredBefore = mockCalls(watcher, "/StatusNotifierWatcher", "RegisterStatusNotifierItem").size();
    std::vector<std::string> reports;
    QtStatusItem item([&](const std::string& message) { reports.push_back(message); });
    ASSERT_TRUE(item.inTray());
    EXPECT_EQ(item.fallbackWindow(), nullptr);
    TrayMenu tray;
    item.setMenu(tray.menu);
    item.setToolTip("Quendra: ready");

    std::vector<QVariantList> calls;
    ASSERT_TRUE(waitUntil([&] {
        calls = mockCalls(watcher, "/StatusNotifierWatcher", "RegisterStatusNotifierItem");
        return calls.size() > registeredBefore;
    }));
    // The watcher is handed the item's bus name as its first argument, and the newest call is this
    // item's. A call without arguments gives an invalid QVariant, hence an empty string, which the
    // next line stops at.
    const QString service = calls.back().value(0).toString();
    ASSERT_FALSE(service.isEmpty());
    EXPECT_TRUE(reports.empty());

    // The menu's own keys as the open menu's access keys, the global one as its shortcut.
    EXPECT_EQ(shownLines(service),
              (std::vector<std::string>{"Ready (off)", "-", "✓ Dictate (access key D)", "Paste Last [Control+Alt+V]",
                                        "More", "> About Quendra", "-", "Quit Quendra (access key Q)"}));

    // The host opens the menu: the delegate hears it first, and hears it close.
    QDBusMessage opening = QDBusMessage::createMethodCall(service, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow");
    // Id 0 is the root of a dbusmenu, so this announces the opening of the whole menu, not of a
    // submenu.
    opening << 0;
    EXPECT_EQ(callAndWait(opening).type(), QDBusMessage::ReplyMessage);
    // Checked without waiting: the delegate has to be told before the reply goes out, since the
    // host draws the menu after it.
    EXPECT_EQ(tray.delegate->updates, 1);
    EXPECT_EQ(tray.delegate->opens, 1);
    QDBusMessage closing = QDBusMessage::createMethodCall(service, "/MenuBar", "com.canonical.dbusmenu", "Event");
    // The event's arguments are the entry's id, the event's name, a variant of data and a
    // timestamp. The last two carry nothing here but must be present with these types for the call
    // to match.
    closing << 0 << QString("closed") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
    EXPECT_EQ(callAndWait(closing).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitUntil([&] { return tray.delegate->closes == 1; }));

    // The host clicks an entry: its action runs once the menu has closed.
    EXPECT_TRUE(testing::clickEntry(service, "About Quendra"));
    // The reply to the click may come before the action has run, so the result is awaited. The
    // entry sits in the submenu, which shows that clicks below the top level arrive too.
    EXPECT_TRUE(waitUntil([&] { return !tray.chosen.empty(); }));
    EXPECT_EQ(tray.chosen, (std::vector<std::string>{"About Quendra"}));

    // A change redraws the exported menu.
    tray.status->title = "Listening";
    // These are plain fields and assigning them draws nothing; itemChanged() below is what has
    // both changes drawn.
    tray.dictate->checked = false;
    tray.menu->itemChanged();
    std::vector<std::string> redrawn;
    // The layout is read again until the new title appears. The test for an empty list comes first
    // because a failed read gives no lines, and front() on those would be undefined.
    EXPECT_TRUE(waitUntil([&] {
        redrawn = shownLines(service);
        return !redrawn.empty() && redrawn.front() == "Listening (off)";
    }));
    EXPECT_EQ(redrawn.at(2), "Dictate (access key D)");
}

// Opens the QMenu directly, without a host, so the delegate's calls are seen to follow the
// widget's own showing and hiding.
TEST(QtStatusItem, TellsTheDelegateWhenTheMenuOpensAndClosesAndDrawsIt) {
    SKIP_WITHOUT_DESKTOP();
    QtStatusItem item(nullptr);
    TrayMenu tray;
    item.setMenu(tray.menu);
    QMenu& menu = item.menuWidget();
    // popup() returns at once where exec() would hold the test until the menu closed.
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    EXPECT_EQ(tray.delegate->updates, 1);
    EXPECT_EQ(tray.delegate->opens, 1);
    EXPECT_EQ(tray.delegate->closes, 0);
    // A condition that never holds turns the wait into a pause of 0.2 seconds during which the
    // event loop runs; a plain sleep would stop the painting it waits for.
    waitUntil([] { return false; }, 0.2);  // let it paint

    // The picture a person would see, kept in the build folder.
    QPixmap picture = menu.grab();
    const QString path = QDir::current().absoluteFilePath("tray-menu.png");
    ASSERT_TRUE(picture.save(path));
    QImage image = picture.toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.height(), 5 * 16);  // six drawn rows at least
    // Each pixel is compared with the one in the top left corner and the search ends at the first
    // difference. A picture filled with one colour, whatever it is, leaves this false.
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; ++y)
        for (int x = 0; x < image.width() && !varied; ++x) varied = image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_TRUE(varied) << "the menu drew nothing";

    menu.hide();
    EXPECT_TRUE(waitUntil([&] { return tray.delegate->closes == 1; }));
}

TEST(QtMenuRenderer, SubtitlesFollowTheTitleAndInformationLinesTakeTheirWeightAndSize) {
    SKIP_WITHOUT_DESKTOP();
    QMenu target;
    QtMenuRenderer renderer(target);
    auto menu = std::make_shared<appkit::Menu>();
    auto head = appkit::MenuItem::make("Ready to Dictate");
    head->enabled = false;
    // The two information lines differ in the values tested below: the first is bold at an offset
    // of 0, the second is not bold at -1 and has to come out smaller.
    head->infoTitleStyle = appkit::InfoTitleStyle{true, 0, appkit::InfoTitleStyle::Color::label};
    auto hint = appkit::MenuItem::make("Hold Right Alt to dictate");
    hint->infoTitleStyle = appkit::InfoTitleStyle{false, -1, appkit::InfoTitleStyle::Color::secondaryLabel};
    auto paste = appkit::MenuItem::make("Paste Last Dictation", [] {}, "v");
    paste->subtitle = "\u201cSo the plan\u2026\u201d cancelled";
    for (auto item : {head, hint, paste}) menu->addItem(item);
    renderer.show(menu);

    const auto actions = target.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->font().bold());
    EXPECT_FALSE(actions[0]->isEnabled());
    // Compared with each other rather than with a number, since the base size is that of the
    // desktop's menu font.
    EXPECT_LT(actions[1]->font().pointSizeF(), actions[0]->font().pointSizeF());
    EXPECT_EQ(actions[2]->text().toStdString(), "Paste Last Dictation \u2014 \u201cSo the plan\u2026\u201d cancelled");
    EXPECT_FALSE(actions[2]->font().bold());
}

}  // namespace
}  // namespace qtdesktop
