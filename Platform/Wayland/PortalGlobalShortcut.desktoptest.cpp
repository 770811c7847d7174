// The dictation shortcut against a fake desktop portal that answers as the real one does
// (Request.Response on the request's path) and sends Activated and Deactivated when told.
#include <gtest/gtest.h>

#include <QDBusMetaType>
#include <QDBusObjectPath>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Wayland/PortalGlobalShortcut.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::testing::waitUntil;

// Collects what the shortcut reports in order of arrival, so a test can compare whole sequences
// and catch a doubled or missing call. The handlers and the logger capture `this`: a Recorder must
// stay where it is for as long as the shortcut may call them.
struct Recorder {
    std::vector<std::string> events;  // "press", "release", "unavailable: <reason>"
    std::vector<std::string> readyTriggers;
    // Counts calls of the last handler, the one told that the user has yet to choose a key.
    int choosing = 0;
    std::vector<std::string> log;
    // Handlers is filled by position: press, release, unavailable, ready, choosing. The first two
    // have the same shape, so swapping them would still compile.
    appkit::DesktopShortcut::Handlers handlers() {
        return {[this] { events.push_back("press"); }, [this] { events.push_back("release"); },
                [this](const std::string& reason) { events.push_back("unavailable: " + reason); },
                [this](const std::string& trigger) { readyTriggers.push_back(trigger); }, [this] { ++choosing; }};
    }
    std::function<void(const std::string&)> logger() {
        return [this](const std::string& line) { log.push_back(line); };
    }
};

// The fake portal and a shortcut asked of it.
struct PortalSession {
    // `parameters` is the JSON that tells the fake portal how to answer; with "{}" it binds the
    // shortcut to Super+Space.
    explicit PortalSession(const QString& parameters = "{}", PortalGlobalShortcut::Options options = {})
        : portal(parameters), shortcut(foundation::RunLoop::main(), recorder.logger(), options) {}
    // Starts the shortcut; true once the portal has said its key.
    bool startBound() {
        // Without the fake portal the shortcut is not started at all, and the caller's ASSERT_TRUE
        // ends the test here.
        if (!portal.started()) return false;
        shortcut.start(recorder.handlers());
        // The trigger stays empty until the portal names a key, so this suits portals that give
        // one. Tests of an empty or refused bind call start() themselves and wait for a log line
        // or an event instead.
        return waitUntil([&] { return !shortcut.trigger().empty(); });
    }
    // The order of these members matters: they are built downwards and destroyed upwards. The
    // portal is there before the shortcut, and the recorder, whose `this` the shortcut's logger
    // holds, outlives it.
    testing::FakePortal portal;
    Recorder recorder;
    PortalGlobalShortcut shortcut;
};

// Sends the signal as the portal would: session path, shortcut id, time in milliseconds, empty
// options. The default 1234 is what the log shows as 1.234 s. The session path is read at the
// call, so the portal must have made the session by then.
bool emitShortcut(const PortalGlobalShortcut& shortcut, const char* signal, const QString& id = "dictate",
                  qulonglong timestamp = 1234) {
    return qtdesktop::testing::emitFromMock(
        QDBusConnection::SessionBus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.GlobalShortcuts", signal, "osta{sv}",
        {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(shortcut.sessionHandle()))), id,
         QVariant::fromValue(timestamp), QVariantMap()});
}

// The desktop's ShortcutsChanged for the session: `shortcuts` are (id, trigger) pairs.
bool emitShortcutsChanged(const PortalGlobalShortcut& shortcut, const std::vector<std::pair<QString, QString>>& shortcuts) {
    QVariantList list;
    // Each pair becomes a two-element list standing for one (sa{sv}) struct: ("dictate", "F10")
    // turns into "dictate" and a map whose trigger_description is F10.
    for (const auto& [id, trigger] : shortcuts)
        list.push_back(QVariantList{id, QVariantMap{{"description", "Dictate"}, {"trigger_description", trigger}}});
    return qtdesktop::testing::emitFromMock(
        QDBusConnection::SessionBus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.GlobalShortcuts", "ShortcutsChanged", "oa(sa{sv})",
        {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(shortcut.sessionHandle()))), list});
}

// Counts the binds the fake portal has recorded; a bind is what makes the desktop ask the user, so
// 0 means nobody was asked.
size_t bindCalls() {
    return qtdesktop::testing::mockCalls("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                         "BindShortcuts")
        .size();
}

TEST(PortalGlobalShortcutWithFakePortal, ABoundShortcutGivesOnePressAndOneRelease) {
    SKIP_WITHOUT_DESKTOP();
    PortalGlobalShortcut::Options options;
    options.parentWindow = [] { return std::string("x11:4a0000b"); };  // the window the user looks at
    PortalSession session("{}", options);
    ASSERT_TRUE(session.startBound());
    // The names bind by reference to the members in their declared order, so moving a member of
    // PortalSession changes what they mean in each test.
    auto& [portal, recorder, shortcut] = session;
    EXPECT_EQ(shortcut.trigger(), "Super+Space");
    const auto binds = qtdesktop::testing::mockCalls("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                     "BindShortcuts");
    ASSERT_EQ(binds.size(), 1u);
    // BindShortcuts takes session, shortcuts, parent window and options, so index 2 is the window
    // given above.
    EXPECT_EQ(binds[0].value(2).toString(), "x11:4a0000b");
    const auto creations = qtdesktop::testing::mockCalls("org.freedesktop.portal.Desktop",
                                                         "/org/freedesktop/portal/desktop", "CreateSession");
    ASSERT_EQ(creations.size(), 1u);
    // The options map is CreateSession's sole argument and may arrive still marshalled, which
    // qdbus_cast unpacks.
    const QVariantMap created = qdbus_cast<QVariantMap>(creations[0].value(0));
    EXPECT_TRUE(created.contains("shortcuts")) << created.keys().join(",").toStdString();
    EXPECT_EQ(created.value("session_handle_token").toString(), "quendra");  // where Plasma keeps the key
    ASSERT_EQ(recorder.log.size(), 1u);
    EXPECT_EQ(recorder.log[0], "hotkey: GlobalShortcuts portal shortcut \"dictate\" bound, key Super+Space (change it "
                               "in the desktop's settings)");

    ASSERT_TRUE(emitShortcut(shortcut, "Activated", "somebody-elses"));
    ASSERT_TRUE(emitShortcut(shortcut, "Activated"));
    // The signal is heard through the main loop, so the press is waited for before the release
    // goes out.
    ASSERT_TRUE(waitUntil([&] { return shortcut.isPressed(); }));
    // KDE's portal gives the release no time (0): the line says so rather than "0.000 s".
    ASSERT_TRUE(emitShortcut(shortcut, "Deactivated", "dictate", 0));
    ASSERT_TRUE(waitUntil([&] { return !shortcut.isPressed(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(recorder.readyTriggers, std::vector<std::string>{"Super+Space"});
    ASSERT_EQ(recorder.log.size(), 3u);
    // rfind with position 0 finds the text only at the very start of the line; the rest holds the
    // time it was heard, which differs from run to run.
    EXPECT_EQ(recorder.log[1].rfind("hotkey: pressed (Activated at 1.234 s, heard at ", 0), 0u) << recorder.log[1];
    EXPECT_EQ(recorder.log[2].rfind("hotkey: released (Deactivated with no time from the desktop, heard at ", 0), 0u)
        << recorder.log[2];
}

TEST(PortalGlobalShortcutWithFakePortal, ABindAnsweredEmptyWaitsForTheKeyTheUserChooses) {
    SKIP_WITHOUT_DESKTOP();
    // The fake answers the bind with no shortcut and later sends ShortcutsChanged with Meta+D by
    // itself, which is why nothing is emitted here before the key is ready.
    PortalSession session(R"({"bind_empty": true, "trigger": "Meta+D"})");
    ASSERT_TRUE(session.portal.started());
    auto& [portal, recorder, shortcut] = session;
    shortcut.start(recorder.handlers());
    // Plasma answers the bind with no shortcut and opens its settings: no key yet, not given up.
    ASSERT_TRUE(waitUntil([&] { return !recorder.log.empty(); }));
    // These checks belong between the empty answer and the fake's ShortcutsChanged; waiting for
    // the first log line stops the loop in that gap.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(recorder.readyTriggers.empty());
    EXPECT_EQ(recorder.choosing, 1);
    EXPECT_NE(recorder.log[0].find("choose one in its shortcut settings (KDE: System Settings › Shortcuts"),
              std::string::npos)
        << recorder.log[0];
    // The user picks a key: ShortcutsChanged lists the shortcut, which is ready and works.
    ASSERT_TRUE(waitUntil([&] { return !recorder.readyTriggers.empty(); }));
    EXPECT_EQ(recorder.readyTriggers, std::vector<std::string>{"Meta+D"});
    EXPECT_EQ(shortcut.trigger(), "Meta+D");
    ASSERT_TRUE(emitShortcut(shortcut, "Activated"));
    ASSERT_TRUE(emitShortcut(shortcut, "Deactivated"));
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"press", "release"}));
    // The user picks another key later: it is told as ready again; the same list again tells nothing.
    ASSERT_TRUE(emitShortcutsChanged(shortcut, {{"dictate", "F10"}}));
    ASSERT_TRUE(waitUntil([&] { return recorder.readyTriggers.size() == 2; }));
    ASSERT_TRUE(emitShortcutsChanged(shortcut, {{"dictate", "F10"}}));
    // A call that must not come cannot be waited for, so the loop runs a fixed time in which the
    // repeated list would show itself.
    foundation::RunLoop::main().runFor(0.2);
    EXPECT_EQ(recorder.readyTriggers, (std::vector<std::string>{"Meta+D", "F10"}));
    EXPECT_EQ(shortcut.trigger(), "F10");
    // A changed key is no new choice to ask for: the count stays at the 1 from the empty bind.
    EXPECT_EQ(recorder.choosing, 1);
}

TEST(PortalGlobalShortcutWithFakePortal, ALaterStartListsTheShortcutWithoutAskingAgain) {
    SKIP_WITHOUT_DESKTOP();
    // `bound` names the shortcuts the fake already lists, as after an earlier run in which the
    // user agreed.
    PortalSession session(R"({"bound": ["dictate"], "trigger": "F9"})");
    ASSERT_TRUE(session.startBound());
    auto& [portal, recorder, shortcut] = session;
    EXPECT_EQ(shortcut.trigger(), "F9");
    EXPECT_EQ(bindCalls(), 0u);
    EXPECT_NE(recorder.log.at(0).find("\"dictate\" listed, key F9"), std::string::npos) << recorder.log.at(0);
}

TEST(PortalGlobalShortcutWithFakePortal, ARefusedBindLogsWhyAndFallsBackToLinks) {
    SKIP_WITHOUT_DESKTOP();
    struct Case {
        const char* response;
        const char* reason;
    };
    const Case cases[] = {{"1", "the user cancelled the desktop's dialog"}, {"2", "the desktop refused (response 2)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        // Every case gets its own portal and shortcut, so no state carries over. The code goes
        // into the JSON as a bare number: "1" gives {"bind_response": 1}.
        PortalSession session(QString(R"({"bind_response": %1})").arg(c.response));
        ASSERT_TRUE(session.portal.started());
        auto& [portal, recorder, shortcut] = session;
        shortcut.start(recorder.handlers());
        ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty(); }));
        const std::string reason = std::string("the shortcut was not bound: ") + c.reason;
        // Comparing the whole list also shows that the refusal is reported once.
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"unavailable: " + reason}));
        ASSERT_EQ(recorder.log.size(), 1u);
        EXPECT_EQ(recorder.log[0], "hotkey: GlobalShortcuts portal unavailable: " + reason +
                                       "; falling back to quendra: links");
        // The shortcut is given up: a later Activated is no press.
        ASSERT_TRUE(emitShortcut(shortcut, "Activated"));
        foundation::RunLoop::main().runFor(0.2);
        EXPECT_FALSE(shortcut.isPressed());
    }
}

TEST(PortalGlobalShortcutWithFakePortal, ActivationsOfAHeldKeyAreOnePressThatEndsEvenWithoutARelease) {
    SKIP_WITHOUT_DESKTOP();
    PortalGlobalShortcut::Options options;
    // Replaces the default of 600 s so that the test can sit out a press that gets no release.
    options.longestPressSeconds = 0.5;
    PortalSession session("{}", options);
    ASSERT_TRUE(session.startBound());
    auto& [portal, recorder, shortcut] = session;

    // The held key repeats Activated (KWin does), and its release ends the press.
    for (int repeat = 0; repeat < 3; ++repeat) ASSERT_TRUE(emitShortcut(shortcut, "Activated"));
    ASSERT_TRUE(emitShortcut(shortcut, "Deactivated"));
    // Waits for at least two events, not exactly two, so that surplus ones fail the comparison
    // below with their names instead of a timeout.
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() >= 2; }));
    foundation::RunLoop::main().runFor(0.2);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"press", "release"}));
    // No Deactivated ever: the press ends after the longest press.
    ASSERT_TRUE(emitShortcut(shortcut, "Activated"));
    ASSERT_TRUE(waitUntil([&] { return shortcut.isPressed(); }));
    // The press has to end by its own 0.5 s limit, as no Deactivated is sent; the wait gets a far
    // longer one.
    ASSERT_TRUE(waitUntil([&] { return !shortcut.isPressed(); }, 10));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"press", "release", "press", "release"}));
    EXPECT_NE(recorder.log.back().find("no release came within"), std::string::npos) << recorder.log.back();
    // A late Deactivated changes nothing.
    ASSERT_TRUE(emitShortcut(shortcut, "Deactivated"));
    foundation::RunLoop::main().runFor(0.2);
    // Still the four events of two whole presses: a release without a press would break their
    // alternation.
    EXPECT_EQ(recorder.events.size(), 4u);
}

TEST(PortalGlobalShortcutWithFakePortal, AShortcutTheDesktopRemovesFallsBackToLinks) {
    SKIP_WITHOUT_DESKTOP();
    PortalSession session;
    ASSERT_TRUE(session.startBound());
    auto& [portal, recorder, shortcut] = session;
    // The session lives on, but its list is now empty and so lacks "dictate", which counts as
    // removal.
    ASSERT_TRUE(qtdesktop::testing::emitFromMock(
        QDBusConnection::SessionBus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.GlobalShortcuts", "ShortcutsChanged", "oa(sa{sv})",
        {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(shortcut.sessionHandle()))), QVariantList()}));
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty(); }));
    // No key was down, so no release comes before the report.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"unavailable: the desktop removed the shortcut"}));
}

}  // namespace
}  // namespace waylanddesktop
