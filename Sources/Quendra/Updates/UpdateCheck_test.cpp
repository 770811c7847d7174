/*
 * Pins down how a published release becomes an answer and how that answer reaches the user, from a
 * plain comparison up to the window and the General settings page. The fixture joins a store
 * holding the feed address, an HTTP session, the check and its window. A test puts a reply on disk
 * or scripts a fault, starts the check, steps the in-memory desktop and then reads texts and
 * buttons. That order matters: the reply must be in place before the request, and the window is
 * read only after the stepping. Time comes from the desktop's clock, so the last check can be
 * compared exactly.
 */
#include "Sources/Quendra/Updates/UpdateCheck.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/WrappingCheck.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/Updates/UpdateCheckWindow.hpp"
#include "tools/testhub/TestHub.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using Kind = UpdateCheck::Answer::Kind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(UpdateCheckAnswer, SaysUpToDateOrTheNewerVersionWithOnlyAnHttpsPage) {
    // The expected version is this build's own when it is up to date and the release's when that
    // is newer. 1.0.9 is older than 1.0.21 because 9 is less than 21 as a number, though it sorts
    // later as text. A newer release with a refused address still counts as newer; it just has no
    // page.
    const struct {
        const char* name;
        Updater::Release release;
        Kind kind;
        std::string version;
        std::optional<std::string> page;
    } rows[] = {
        {"the same version", {"1.0.21", "notes", "https://quendra.app/1.0.21"}, Kind::upToDate, "1.0.21", {}},
        {"an older one", {"1.0.9", {}, {}}, Kind::upToDate, "1.0.21", {}},
        {"none published", {}, Kind::upToDate, "1.0.21", {}},
        {"a newer one", {"1.0.22", "Faster.", "https://quendra.app/1.0.22"}, Kind::newer, "1.0.22", "https://quendra.app/1.0.22"},
        {"a plain http page", {"1.0.22", {}, "http://quendra.app/1.0.22"}, Kind::newer, "1.0.22", {}},
        {"a script address", {"1.0.22", {}, "javascript:alert(1)"}, Kind::newer, "1.0.22", {}},
        {"a file address", {"1.0.22", {}, "file:///etc/passwd"}, Kind::newer, "1.0.22", {}},
        {"no address", {"2.0", {}, {}}, Kind::newer, "2.0", {}},
    };
    for (const auto& row : rows) {
        const auto answer = UpdateCheck::answerFor("1.0.21", row.release);
        EXPECT_EQ(answer.kind, row.kind) << row.name;
        EXPECT_EQ(answer.version, row.version) << row.name;
        // Both sides are optional texts, so a missing page compares equal to the rows' empty value
        // instead of being dereferenced.
        EXPECT_EQ(answer.downloadPage ? std::optional(answer.downloadPage->absoluteString()) : std::nullopt, row.page)
            << row.name;
    }
    // The notes are 3999 one-byte letters and two characters of two bytes each, 4003 bytes in all.
    // Both accented letters go whole and an ellipsis takes their place, so the result stays valid
    // UTF-8.
    const auto long_ = UpdateCheck::answerFor("1", {"2", std::string(3999, 'a') + "\u00e9\u00e9", {}});
    EXPECT_EQ(long_.notes, std::string(3999, 'a') + "\u2026");  // cut before a character, never inside it
}

// The check and its window against a fake update feed on 127.0.0.1, through the real HTTP
// session; the worker and the main loop are the in-memory desktop's.
class UpdateCheckOnAFeed : public testing::SettingsFixture {
protected:
    // The Qt application must exist before a widget is made, and the check before the window,
    // which keeps a reference to it. The feed address is read from the store at each request, so a
    // test can change it later without building a new check.
    void SetUp() override {
        SettingsFixture::SetUp();
        testing::offscreenQtApplication();
        make();
        fs::create_directories(home.root() / "hub" / "o" / "r" / "v1");
        store.set(foundation::DefaultsValue(hub.baseURL() + "/o/r/resolve/main/"), Updater::kFeedURLKey);
        check = std::make_unique<UpdateCheck>(UpdateCheck::Services{
            [this] { return Updater::latestRelease(session, store, false); },
            desktop.dispatcher().makeSerialQueue("update-check"), desktop.dispatcher().mainLoop(),
            desktop.dispatcher().clock(), store, "1.0.21"});
        window = std::make_unique<UpdateCheckWindow>(*check, desktop.workspace());
    }
    // The hub serves this file under /o/r/resolve/main/v1/version: the stored base address plus
    // the path the updater appends. A later call replaces the reply for the next check.
    void serve(const std::string& reply) {
        foundation::writeFileAtomically(home.root() / "hub" / "o" / "r" / "v1" / "version", reply);
    }
    // The request runs on the serial queue and its answer is handed to the main loop, so the
    // desktop is stepped twice before the window is read. Zero is passed because nothing here
    // waits for time to pass.
    void checkNow() {
        check->check();
        desktop.advance(0);
        desktop.advance(0);
    }

    // Members are destroyed in reverse order: the window goes before the check it refers to, and
    // the check before the session and desktop its services use.
    desktop::MemoryDesktop desktop;
    testhub::TestHub hub{home.root() / "hub"};
    network::HTTPSession session;
    std::unique_ptr<UpdateCheck> check;
    std::unique_ptr<UpdateCheckWindow> window;
};

TEST_F(UpdateCheckOnAFeed, TheSameVersionIsUpToDate) {
    // No check has been started yet; a window without an answer already shows the waiting text.
    EXPECT_THAT(window->texts(), ElementsAre("Checking for updates\u2026"));
    serve(R"({"version":"1.0.21","notes":"The current one.","url":"https://quendra.app/1.0.21"})");
    checkNow();
    EXPECT_THAT(window->texts(), ElementsAre("You're up to date", "Quendra 1.0.21 is the newest version."));
    EXPECT_THAT(window->buttonTitles(), ElementsAre("OK"));
}

TEST_F(UpdateCheckOnAFeed, ANewerVersionShowsItsNotesAndOpensItsDownloadPage) {
    serve(R"({"version":"1.0.22","notes":"Dictation starts faster.\n<b>Not markup</b>","url":"https://quendra.app/download/1.0.22"})");
    checkNow();
    EXPECT_THAT(window->texts(),
                ElementsAre("Quendra 1.0.22 is available",
                            "You have 1.0.21. Update through your package manager or download the new version.",
                            "Dictation starts faster.\n<b>Not markup</b>"));
    // Plain text format makes the tags in the notes appear as typed. With Qt's automatic
    // detection, a feed could style the window's text.
    for (auto* label : window->findChildren<QLabel*>("updateText")) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_THAT(window->buttonTitles(), ElementsAre("Open Download Page", "Later"));
    window->button("Open Download Page")->click();
    EXPECT_THAT(desktop.workspace().openedURLs(), ElementsAre("https://quendra.app/download/1.0.22"));

    // The same window is used again, so this also shows that the button of the earlier answer is
    // gone after the rebuild.
    serve(R"({"version":"1.0.23","url":"http://quendra.app/download/1.0.23"})");  // not https: no button
    checkNow();
    EXPECT_THAT(window->buttonTitles(), ElementsAre("Later"));
}

TEST_F(UpdateCheckOnAFeed, TheFeedDownShowsItsErrorAndKeepsTheLastCheck) {
    EXPECT_EQ(check->lastChecked(), std::nullopt);
    // The scripted 503 answers the first request only. The good reply is served beforehand so that
    // the retry further down finds it.
    hub.script("/o/r/resolve/main/v1/version", {testhub::Fault::withStatus(503)});
    serve(R"({"version":"1.0.21"})");
    checkNow();
    EXPECT_THAT(window->texts(), ElementsAre("Couldn't check for updates", "The update service answered HTTP 503."));
    EXPECT_THAT(window->buttonTitles(), ElementsAre("Try Again", "OK"));
    // A failed check leaves no time behind; only an answered one counts as the last check.
    EXPECT_EQ(check->lastChecked(), std::nullopt);
    EXPECT_THAT(logText(), HasSubstr("update check failed: The update service answered HTTP 503."));

    window->button("Try Again")->click();  // the feed answers again
    desktop.advance(0);
    desktop.advance(0);
    EXPECT_THAT(window->texts(), ElementsAre("You're up to date", "Quendra 1.0.21 is the newest version."));
    // The time is kept in whole seconds, so the clock's reading is cut to seconds before
    // comparing.
    EXPECT_EQ(check->lastChecked(), std::chrono::time_point_cast<std::chrono::seconds>(desktop.dispatcher().clock().now()));

    // Nothing listens there; the window is open already, as the menu opens it before the answer.
    store.set(foundation::DefaultsValue(std::string("http://127.0.0.1:1/")), Updater::kFeedURLKey);
    // Showing the window and processing events makes Qt lay it out, without which the label sizes
    // measured below would mean nothing.
    window->show();
    QApplication::processEvents();
    checkNow();
    // Stops here if a text is missing, since the next lines index both. The wording of a refused
    // connection is left open and must only not be empty.
    ASSERT_EQ(window->texts().size(), 2u);
    EXPECT_EQ(window->texts()[0], "Couldn't check for updates");
    EXPECT_FALSE(window->texts()[1].empty());
    // The time of the earlier successful retry survives this failure.
    EXPECT_TRUE(check->lastChecked().has_value());
    QApplication::processEvents();
    EXPECT_THAT(testing::cutLabels(*window), ::testing::IsEmpty()) << window->texts()[1];
    // As a window manager may: the window narrowed and kept low. The error wraps to more lines
    // and the window grows to hold them above the buttons.
    for (const int width : {420, 300}) {
        // A height of 80 is less than the texts need, and 300 wraps the error into at least as
        // many lines as 420, so the window has to raise its own height again each time.
        window->resize(width, 80);
        QApplication::processEvents();
        EXPECT_THAT(testing::cutLabels(*window), ::testing::IsEmpty()) << width << ": " << window->texts()[1];
        const auto labels = window->findChildren<QLabel*>("updateText");
        ASSERT_FALSE(labels.empty());
        const QWidget* error = labels.back();
        // Label and button positions are mapped into the window's coordinates, as each widget's
        // own start at zero. The error must end at or above the button's top, and the button must
        // end inside the window.
        const int errorBottom = error->mapTo(window.get(), QPoint(0, error->height())).y();
        EXPECT_LE(errorBottom, window->button("OK")->mapTo(window.get(), QPoint(0, 0)).y()) << width;
        EXPECT_LE(window->button("OK")->mapTo(window.get(), QPoint(0, window->button("OK")->height())).y(),
                  window->height())
            << width;
    }
}

// The General page's "Check Now" starts the check, and its line tells of it once answered.
TEST_F(UpdateCheckOnAFeed, CheckNowOnTheGeneralPageShowsLastChecked) {
    SettingsHighlight highlight{desktop.dispatcher().mainLoop()};
    int windows = 0;
    // The page gets three functions and no check object: one to start, one to read the last time
    // and one to observe changes. The first counts its calls in place of opening a window.
    UpdateChecks checks{[&] {
                            ++windows;
                            check->check();
                        },
                        [&] { return check->lastChecked(); },
                        [&](std::function<void()> observer) { return check->onChange(std::move(observer)); }};
    GeneralSettings page(GeneralSettings::Services{.settings = *settings, .defaults = store, .highlight = highlight,
                                                   .previewSound = {}, .askAtLoginIsOn = {}, .setAskAtLogin = {},
                                                   .version = "1.0.21", .shortcutSheetLink = {},
                                                   .updateChecks = checks});
    EXPECT_EQ(page.versionLine()->text().toStdString(), "You have version 1.0.21.");
    serve(R"({"version":"1.0.21"})");
    page.findChild<QPushButton*>("general.checkNow")->click();
    desktop.advance(0);
    desktop.advance(0);
    EXPECT_EQ(windows, 1);
    // Only the beginning and the end are fixed here; the words for the elapsed time are tested on
    // their own below.
    EXPECT_THAT(page.versionLine()->text().toStdString(), ::testing::StartsWith("You have version 1.0.21. Last checked "));
    EXPECT_THAT(page.versionLine()->text().toStdString(), ::testing::EndsWith("."));
}

TEST(GeneralSettingsVersionText, TellsOfTheLastCheckInWords) {
    // A fixed present and a fixed locale keep the words the same on any machine and day. 72 hours
    // give 3 days, and 25 hours fall on the day before.
    const auto now = *foundation::parseISO8601("2026-11-05T15:04:00Z");
    EXPECT_EQ(GeneralSettings::versionText("1.0.21", std::nullopt, now, "en_US"), "You have version 1.0.21.");
    EXPECT_EQ(GeneralSettings::versionText("1.0.21", now - std::chrono::hours(72), now, "en_US"),
              "You have version 1.0.21. Last checked 3 days ago.");
    EXPECT_EQ(GeneralSettings::versionText("1.0.21", now - std::chrono::hours(25), now, "en_US"),
              "You have version 1.0.21. Last checked yesterday.");
}

}  // namespace
}  // namespace quendra
