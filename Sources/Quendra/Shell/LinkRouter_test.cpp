/*
 * Tests the link router against a scripted dictation control, an in-memory desktop and a process
 * table filled by hand, and then linkSender alone. A test sets the control's state, opens links
 * and compares two records: the calls the control received and the lines written to the log. The
 * scripted control moves from idle to recording and on to processing but never back to idle by
 * itself, so tests set idle by hand. Time and activations move only when a test advances the
 * desktop.
 */
#include "Sources/Quendra/Shell/LinkRouter.hpp"

#include "Sources/Quendra/Hotkey/HotkeyTestDesktop.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Shell/AppDelegate.hpp"
#include "Sources/Quendra/Shell/DictationControl.hpp"
#include "Sources/Quendra/Shell/LinkSender.hpp"

namespace quendra {
namespace {

using State = DictationControl::State;
using Case = State::Case;

// The controller as far as links drive it: the press records into the front application unless
// `refusePress` is set; every call is written down.
struct ScriptedDictation final : DictationControl {
    explicit ScriptedDictation(appkit::Workspace& workspace) : workspace(workspace) {}
    State state() const override { return current; }
    std::optional<appkit::RunningApplication> targetApp() const override { return target; }
    void setTargetApp(std::optional<appkit::RunningApplication> app) override { target = std::move(app); }
    // A refused press is recorded but leaves state and target alone, which the router must notice
    // by asking for the state afterwards.
    void hotkeyPressed() override {
        calls.push_back("press");
        if (refusePress) return;
        target = workspace.frontmostApplication();
        current = {Case::recording, false};
    }
    void startHandsFree() override {
        calls.push_back("handsFree");
        current.handsFree = true;
    }
    void cancelPendingFinish() override { calls.push_back("cancelPendingFinish"); }
    // Ends in processing, as after a real stop, with the text still to come.
    void finishRecording(std::string_view how) override {
        calls.push_back("finish " + std::string(how));
        current = {Case::processing};
    }
    // Leaves the state at processing and only answers whether there was a finish to end, which
    // picks the router's log line.
    bool endFinishOnStop() override {
        calls.push_back("endFinishOnStop");
        return underWay;
    }
    // Only notes the call; the listenTest setting stays as it is, so tests set it themselves.
    void toggleListening(ListenSource source) override {
        calls.push_back(source == ListenSource::other ? "toggleListening other" : "toggleListening");
    }
    void markStartedByLink(std::chrono::system_clock::time_point at) override {
        calls.push_back("startedByLink");
        receivedAt = at;
    }

    appkit::Workspace& workspace;
    State current = State::idle();
    bool refusePress = false;
    bool underWay = false;  // a finish is under way for the stop to end
    std::optional<appkit::RunningApplication> target;
    std::optional<std::chrono::system_clock::time_point> receivedAt;
    std::vector<std::string> calls;
};

using Lines = std::vector<std::string>;

class LinkRouterTest : public testing::HotkeyTestDesktop {
protected:
    static constexpr int32_t forwardingPid = 7001;

    // The router was built with the fixture's members, so it already listens when these
    // activations happen. Advancing by 0 runs what is due without moving the clock.
    void SetUp() override {  // Files was the application in use before this one came forward
        desktop.application().activate();
        desktop.workspace().activate(files.pid);
        desktop.advance(0);
    }

    // The later start of this application that forwarded the links was started by `parent`.
    void forwardedBy(int32_t parent, std::string parentName = "launcher") {
        // The parent is given process 1 as its own parent, so the search for a sender ends there
        // when neither process is an application.
        processes.entries[forwardingPid] = {parent, "quendra", std::filesystem::path("/usr/bin/quendra")};
        processes.entries[parent] = {1, parentName, std::nullopt};
    }
    // By default the links come from the forwarding process; tests that pass no sender get log
    // lines without "from".
    void open(std::vector<std::string> urls, std::optional<int32_t> sender = forwardingPid) {
        router.handleLinks(urls, sender);
    }
    // Empties the list as it returns it, so each check sees only the calls made since the last
    // one.
    std::vector<std::string> takeCalls() { return std::exchange(dictation.calls, {}); }

    // Each member is built from those above it, and the router comes last, so everything it refers
    // to outlives it.
    MemoryStore store;
    SideFiles sideFiles{home.root() / "data" / "Quendra"};
    Settings settings{store, sideFiles, [] { return false; }};
    AppDelegate delegate{settings, desktop.dispatcher().mainLoop(), desktop.languages()};
    ScriptedDictation dictation{desktop.workspace()};
    bool settingsWindowKey = false;
    LinkRouter router{{desktop.workspace(), desktop.application(), processes, desktop.dispatcher().clock(),
                       desktop.dispatcher().mainLoop(), desktop::MemoryDesktop::ownPid, [this] { return settingsWindowKey; }},
                      settings, delegate, dictation};
};

TEST_F(LinkRouterTest, LinksWithoutACommandAreIgnoredWithTheirScheme) {
    open({"quendra://format-disk", "mailto:start", "just text", "quendra://"});
    EXPECT_EQ(logMessages(), (Lines{"link ignored: quendra link with an unknown command",
                                    "link ignored: mailto link with an unknown command",
                                    "link ignored: ? link with an unknown command",
                                    "link ignored: quendra link with an unknown command"}));
    EXPECT_EQ(takeCalls(), Lines{});
}

TEST_F(LinkRouterTest, BrowsersMayStopButNeverTurnTheMicrophoneOn) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string sender;
    };
    // Three ways to reach a browser: as the direct parent, through xdg-open, which is no
    // application and is passed over, and through the desktop portal, which is recognised by its
    // process name and counts as a browser.
    const Row rows[] = {
        {"a browser parent",
         [&] {
             desktop.launchApp(4000, "firefox", "Firefox");
             forwardedBy(4000, "firefox-bin");
         },
         "firefox"},
        {"a browser two parents up",
         [&] {
             desktop.launchApp(4100, "org.chromium.Chromium", "Chromium");
             processes.entries[forwardingPid] = {4200, "quendra", std::nullopt};
             processes.entries[4200] = {4100, "xdg-open", std::nullopt};
             processes.entries[4100] = {1, "chromium", std::nullopt};
         },
         "org.chromium.Chromium"},
        {"a sandboxed browser through the portal", [&] { forwardedBy(3000, "xdg-desktop-portal"); },
         "org.freedesktop.portal.Desktop"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Start each row with an empty log, or the lines of the row before would be compared too.
        std::filesystem::remove(appLogFile());
        row.arrange();
        // Idle, so a start or toggle let through would show up as a press.
        dictation.current = {Case::idle};
        open({"quendra://start", "quendra:///toggle", "quendra://listen-on"});
        EXPECT_EQ(takeCalls(), Lines{});
        // Listening must be on here, because listen-off calls the control only when there is
        // something to turn off.
        settings.listenTest.set(true);
        dictation.current = {Case::recording, true};
        open({"quendra://stop", "quendra://listen-off"});
        EXPECT_EQ(takeCalls(), (Lines{"cancelPendingFinish", "finish link", "toggleListening other"}));
        EXPECT_EQ(logMessages(), (Lines{"link start refused: sent by a web browser (" + row.sender + ")",
                                        "link toggle refused: sent by a web browser (" + row.sender + ")",
                                        "link listen-on refused: sent by a web browser (" + row.sender + ")",
                                        "link: stop from " + row.sender, "link: listen-off from " + row.sender}));
    }
}

TEST_F(LinkRouterTest, AStartOnlyFromIdle) {
    const std::pair<State, const char*> rows[] = {
        {{Case::processing}, "link: start ignored: app is processing"},
        {{Case::loading}, "link: start ignored: app is loading"},
        {{Case::recording, true}, "link: start ignored: app is recording(handsFree: true)"},
        {{Case::recording, false}, "link: start ignored: app is recording(handsFree: false)"},
    };
    for (const auto& [state, line] : rows) {
        dictation.current = {Case::idle};
        // The stop changes nothing in the idle control but clears the router's note of a repeated
        // start. Without it the last row would stay silent, since the row before it already logged
        // a start ignored while recording.
        open({"quendra://stop"}, std::nullopt);  // a link seen between recordings: each row is a recording of its own
        std::filesystem::remove(appLogFile());
        dictation.current = state;
        open({"quendra://start"}, std::nullopt);
        EXPECT_EQ(logMessages(), (Lines{"link: start", line}));
        EXPECT_EQ(takeCalls(), Lines{});
        EXPECT_EQ(dictation.current, state);
    }
    std::filesystem::remove(appLogFile());
    dictation.current = {Case::idle};
    dictation.refusePress = true;  // the press's own checks said no: no line of the link's own
    open({"quendra://start"}, std::nullopt);
    EXPECT_EQ(logMessages(), Lines{"link: start"});
    // Only the press is seen: no mark of a link start and no hands-free follow a refusal.
    EXPECT_EQ(takeCalls(), Lines{"press"});
}

// A stop finishes a recording however it started (the key held, a tap's or a link's hands-free);
// after the recording it ends the finish under way, or, with none left, says the text is on its way; at rest
// it does nothing. A toggle does the same while a recording or a finish runs (GNOME's one key is
// bound to it, and a stalled finish must end by that key too).
TEST_F(LinkRouterTest, AStopOrAToggleFinishesEveryRecordingAndEndsAFinishUnderWay) {
    // The order counts too: the pending finish is cancelled before the recording is finished.
    const Lines finishes{"cancelPendingFinish", "finish link"};
    const struct {
        State state;
        bool underWay;
        Lines calls;
        Lines log;
    } rows[] = {
        {{Case::recording, false}, false, finishes, {"link: stop"}},
        {{Case::recording, true}, false, finishes, {"link: stop"}},
        {{Case::processing}, false, {"endFinishOnStop"},
         {"link: stop", "link: stop: the recording has ended, its text is on its way"}},
        {{Case::processing}, true, {"endFinishOnStop"},
         {"link: stop", "link: stop: the finish is ended, not typed"}},
        {{Case::idle}, false, {}, {"link: stop"}},
        {{Case::loading}, false, {}, {"link: stop"}},
    };
    // The same rows serve both links, since a toggle takes the stop's path while a recording or a
    // finish runs.
    for (const std::string link : {"stop", "toggle"})
        for (const auto& row : rows) {
            const bool running = row.state.value == Case::recording || row.state.value == Case::processing;
            if (link == "toggle" && !running) continue;  // at rest a toggle starts
            std::filesystem::remove(appLogFile());
            dictation.current = row.state;
            dictation.underWay = row.underWay;
            open({"quendra://" + link}, std::nullopt);
            Lines log = row.log;
            // Only the first line names the link that came in; the later lines say "stop" for a
            // toggle too, as they are written on the shared path.
            log.front() = "link: " + link;
            EXPECT_EQ(takeCalls(), row.calls) << link << " " << row.state.description();
            EXPECT_EQ(logMessages(), log) << link << " " << row.state.description();
        }
}

TEST_F(LinkRouterTest, AStartInvokedBeforeTheLastStopIsDropped) {
    // A quick tap: the release's stop reached the instance before the press's start.
    dictation.current = {Case::idle};
    // Invocation times, not arrival, decide: the stop from 2000 is handled first and finds nothing
    // to end, and the start from 1000 is then older than it.
    router.handleLinks({"quendra://stop"}, std::nullopt, 2'000);
    router.handleLinks({"quendra://start"}, std::nullopt, 1'000);
    EXPECT_EQ(takeCalls(), Lines{});
    EXPECT_EQ(dictation.current, State{Case::idle});
    EXPECT_EQ(logMessages(), (Lines{"link: stop", "link: start", "link: start dropped: invoked before the last stop"}));
    // The next press starts, and its release stops.
    router.handleLinks({"quendra://start"}, std::nullopt, 3'000);
    router.handleLinks({"quendra://stop"}, std::nullopt, 4'000);
    // The start from 3000 is later than the stop from 2000, so it runs in full, and the stop from
    // 4000 finishes it.
    EXPECT_EQ(takeCalls(), (Lines{"press", "startedByLink", "handsFree", "cancelPendingFinish", "finish link"}));
}

TEST_F(LinkRouterTest, StartsRepeatedWhileRecordingAreNotedOncePerRecording) {
    dictation.current = {Case::idle};
    // Of these 40 starts the first begins the recording, the second is logged as ignored, and the
    // other 38 leave neither a call nor a line.
    for (int64_t at = 1; at <= 40; ++at) router.handleLinks({"quendra://start"}, std::nullopt, at);  // a held key
    EXPECT_EQ(takeCalls(), (Lines{"press", "startedByLink", "handsFree"}));
    router.handleLinks({"quendra://stop"}, std::nullopt, 41);
    // Stands for the finish having completed; from processing, the next start would be ignored.
    dictation.current = {Case::idle};
    // The start at 42 finds no recording and clears the note, so the one at 43 is logged again and
    // those from 44 to 50 are silent.
    for (int64_t at = 42; at <= 50; ++at) router.handleLinks({"quendra://start"}, std::nullopt, at);
    EXPECT_EQ(takeCalls(), (Lines{"cancelPendingFinish", "finish link", "press", "startedByLink", "handsFree"}));
    // No line about bringing Files back, since Files is in front already.
    const Lines onePress{"link: start", "link: dictating into Files", "link: start",
                         "link: start ignored: app is recording(handsFree: true)"};
    // Two holds of the key with one stop between them: 4 + 1 + 4 = 9 lines in all.
    Lines expected = onePress;
    expected.push_back("link: stop");
    expected.insert(expected.end(), onePress.begin(), onePress.end());
    EXPECT_EQ(logMessages(), expected);
}

TEST_F(LinkRouterTest, ListeningAndPrivacyLinks) {
    struct Row {
        const char* url;
        bool listeningBefore;
        Lines calls;
        Lines lines;
    };
    // A listen link reaches the control only when it would change the setting, but is logged
    // either way. Privacy goes to the delegate instead, so it makes no call on the control and
    // adds a line of its own. The links without slashes are read as well.
    const Row rows[] = {
        {"quendra://listen-on", false, {"toggleListening other"}, {"link: listen-on"}},
        {"quendra://listen-on", true, {}, {"link: listen-on"}},
        {"quendra://listen-off", true, {"toggleListening other"}, {"link: listen-off"}},
        {"quendra://listen-off", false, {}, {"link: listen-off"}},
        {"quendra:privacy", true, {}, {"link: privacy", "privacy: wake phrase listening off (link)"}},
        {"quendra:privacy", false, {}, {"link: privacy", "privacy: wake phrase listening off (link); it was already off"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.url) + (row.listeningBefore ? " on" : " off"));
        std::filesystem::remove(appLogFile());
        settings.listenTest.set(row.listeningBefore);
        open({row.url}, std::nullopt);
        EXPECT_EQ(takeCalls(), row.calls);
        EXPECT_EQ(logMessages(), row.lines);
    }
    // Read from the store itself, which shows that the value got through the settings to where it
    // is kept.
    EXPECT_EQ(store.boolValue("listenTest"), std::optional<bool>(false));
}

TEST_F(LinkRouterTest, SeveralLinksRunInTheOrderGiven) {
    dictation.current = {Case::recording, true};
    // The unknown link in the middle does not hold up the start behind it. That start is refused
    // for another reason: the stop has just left the control in processing.
    open({"quendra://stop", "quendra://listen-on", "quendra://bogus", "quendra://start"}, std::nullopt);
    EXPECT_EQ(takeCalls(), (Lines{"cancelPendingFinish", "finish link", "toggleListening other"}));
    EXPECT_EQ(logMessages(), (Lines{"link: stop", "link: listen-on", "link ignored: quendra link with an unknown command",
                                    "link: start", "link: start ignored: app is processing"}));
}

TEST_F(LinkRouterTest, AStartWithThisAppInFrontDictatesIntoTheAppInUseBefore) {
    auto mail = desktop.launchApp(950, "org.gnome.Evolution", "Mail");
    auto tray = desktop.launchApp(960, "org.example.TrayTool", "Tray Tool");
    // An accessory is not a regular application, so activating it later must not replace Mail as
    // the last one used.
    desktop.model().app(tray.pid)->info.activationPolicy = appkit::ActivationPolicy::accessory;
    auto siri = desktop.launchApp(970, "com.apple.siri", "Siri");
    // Mail comes first and the other two after it, so a router that simply kept the latest
    // activation would end with Siri.
    for (int32_t pid : {mail.pid, tray.pid, siri.pid}) desktop.workspace().activate(pid);
    desktop.application().activate();  // the settings window, say
    desktop.advance(0);
    ASSERT_TRUE(router.lastOtherApp());
    EXPECT_EQ(router.lastOtherApp()->localizedName, "Mail");  // not the tray tool, Siri or this app

    // The clock stands still while the links are handled, so the time of receipt must equal this
    // one exactly.
    auto before = desktop.dispatcher().clock().now();
    open({"quendra://start"}, std::nullopt);
    EXPECT_EQ(takeCalls(), (Lines{"press", "startedByLink", "handsFree"}));
    EXPECT_EQ(dictation.receivedAt, before);
    // The press took the application in front, which is this one; the router then replaced it with
    // Mail.
    EXPECT_EQ(dictation.target->localizedName, "Mail");
    EXPECT_EQ(desktop.workspace().frontmostApplication()->localizedName, "Mail");
    // 0.2 s and another 0.2 s add up to the 0.4 s of the second step, so this application comes
    // forward after the first bring-back and before the second.
    desktop.advance(0.2);
    desktop.application().activate();  // the link's sender came forward in between
    desktop.advance(0.2);
    EXPECT_EQ(desktop.workspace().frontmostApplication()->localizedName, "Mail");
    // The second line appears only because this application was in front again at that moment.
    EXPECT_EQ(logMessages(), (Lines{"link: start", "link: dictating into Mail", "link: put Mail back in front",
                                    "link: put Mail back in front"}));
    EXPECT_EQ(dictation.current, (State{Case::recording, true}));
}

TEST_F(LinkRouterTest, AToggleFromAnAutomationAppDictatesIntoTheAppBeforeIt) {
    auto shortcuts = desktop.launchApp(980, "com.apple.shortcuts", "Shortcuts");
    // Activating Shortcuts does not make it the last other application, so Files stays remembered
    // although Shortcuts is now in front.
    desktop.workspace().activate(shortcuts.pid);  // Files was in use before it
    desktop.advance(0);
    forwardedBy(shortcuts.pid);
    open({"quendra:///toggle"});
    // The press picked Shortcuts as the front application, and the router put Files in its place.
    EXPECT_EQ(dictation.target->localizedName, "Files");
    EXPECT_EQ(desktop.workspace().frontmostApplication()->localizedName, "Shortcuts");  // only this app is moved aside
    // Well past the second step, which finds another application in front and so neither activates
    // anything nor writes a line.
    desktop.advance(1);
    EXPECT_EQ(logMessages(), (Lines{"link: toggle from com.apple.shortcuts", "link: dictating into Files"}));
    // The same link now ends what it began, because the control is recording.
    open({"quendra:///toggle"});
    EXPECT_EQ(takeCalls(), (Lines{"press", "startedByLink", "handsFree", "cancelPendingFinish", "finish link"}));
}

TEST_F(LinkRouterTest, AGoneTargetIsNotBroughtBack) {
    // Makes this application the front one, so the start has to fall back on Files and bring it
    // forward.
    desktop.application().activate();
    desktop.advance(0);
    open({"quendra://start"}, std::nullopt);
    desktop.application().activate();
    // Files quits after the first bring-back but before the second at 0.4 s. The later step looks
    // the process up, finds it gone and writes nothing, which leaves a single line.
    desktop.model().quit(files.pid);
    desktop.advance(0.5);
    EXPECT_EQ(logMessages(), (Lines{"link: start", "link: dictating into Files", "link: put Files back in front"}));
}

TEST(LinkSenderTest, TheFirstOtherApplicationAmongTheProcessAndItsParents) {
    desktop::MemoryDesktop desktop;
    desktop.launchApp(10, "org.gnome.Terminal", "Terminal");
    desktop.launchApp(400, "firefox", "Firefox");
    desktop.launchApp(500, "app.quendra.Quendra", "Quendra");  // a second start with a window
    foundation::MemoryProcessTable processes;
    // Each entry maps a process to its parent and name. From 100 the search goes through 50 and 40
    // to 10, the terminal; from 700 it reaches the portal at 600; 200 and 201 are each other's
    // parent; 999 has no entry.
    processes.entries = {{100, {50, "quendra", {}}}, {50, {40, "bash", {}}}, {40, {10, "gnome-terminal-", {}}},
                         {10, {1, "gnome-terminal-server", {}}}, {200, {201, "a", {}}}, {201, {200, "b", {}}},
                         {300, {1, "quendra", {}}}, {500, {400, "quendra", {}}}, {400, {1, "firefox-esr", {}}},
                         {600, {1, "xdg-desktop-portal", {}}}, {700, {600, "quendra", {}}}};
    const std::optional<std::string> self = "app.quendra.Quendra";
    const std::pair<std::optional<int32_t>, std::optional<std::string>> rows[] = {
        {100, "org.gnome.Terminal"},
        {10, "org.gnome.Terminal"},  // an application that spoke to the instance itself
        {500, "firefox"},            // never this application
        {600, desktopPortalSender},
        {700, desktopPortalSender},
        {200, std::nullopt},  // a loop ends
        {300, std::nullopt},
        {999, std::nullopt},
        {1, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // The -1 only labels the row without a process in a failure message; linkSender itself gets
    // the empty value.
    for (const auto& [pid, sender] : rows)
        EXPECT_EQ(linkSender(pid, processes, desktop.workspace(), self), sender) << pid.value_or(-1);
    // The portal counts as a browser because a sandboxed one opens its links through it.
    EXPECT_TRUE(isWebBrowserSender("org.freedesktop.portal.Desktop"));
    EXPECT_TRUE(isWebBrowserSender("com.apple.Safari"));
    EXPECT_FALSE(isWebBrowserSender("org.gnome.Terminal"));
}

}  // namespace
}  // namespace quendra
