// The backend of each service as the findings of the desktops the probe meets choose it.
#include <gtest/gtest.h>

#include "Platform/Wayland/SessionProbe.hpp"

namespace waylanddesktop {
namespace {

// The smallest findings that count as a Wayland session: a display was reached and nothing was
// announced. Tests add only the globals and portals they need, so what they leave unset is absent.
SessionFindings wayland() {
    SessionFindings findings;
    findings.waylandDisplay = "wayland-0";
    return findings;
}

// Each row is a desktop reduced to its findings, so the order of preference is tested without any
// compositor or bus.
TEST(SessionProbe, EachDesktopGetsTheFirstBackendItAllows) {
    struct Case {
        const char* desktop;
        SessionFindings findings;
        BackendChoice expected;
        // The loop compares this field and not the askGlobalShortcuts inside expected, which is
        // false in each row. A new row for a desktop with the GlobalShortcuts portal has to set
        // the trailing value, as KDE's does.
        bool asksGlobalShortcuts = false;
    };
    // No Wayland display, only an X one: the single combination that selects the X11 backends.
    SessionFindings x11Session;
    x11Session.xDisplay = true;
    SessionFindings sway = wayland();
    sway.virtualKeyboard = 1, sway.wlrDataControl = 2, sway.layerShell = 4, sway.foreignToplevel = 3;
    // Announces both data-control protocols, so the row shows ext winning over wlr. It has no
    // virtual keyboard and no toplevel list, so posting goes to the portal and the front app to
    // accessibility.
    SessionFindings kde = wayland();
    kde.extDataControl = 1, kde.wlrDataControl = 2, kde.layerShell = 4, kde.globalShortcutsPortal = 1,
    kde.remoteDesktopPortal = 2, kde.xDisplay = true;
    // The X display is set on purpose: under a compositor it must change neither the clipboard nor
    // the bar.
    SessionFindings gnome = wayland();
    gnome.remoteDesktopPortal = 2, gnome.xDisplay = true;
    // Differs from gnome in this one flag, so the bar is the only service whose backend may change
    // between the two rows.
    SessionFindings gnomeOnXWayland = gnome;
    gnomeOnXWayland.toolkitOnX11 = true;
    SessionFindings bare = wayland();  // weston without XWayland
    SessionFindings evdevUser = sway;
    evdevUser.evdevOptedIn = true, evdevUser.inInputGroup = true;
    // Opted in but outside the group. Its expected row equals sway's, which shows that opting in
    // alone changes nothing.
    SessionFindings evdevOutsider = sway;
    evdevOutsider.evdevOptedIn = true;
    const Case cases[] = {
        {"X11 session", x11Session,
         {KeysBackend::x11, false, ClipboardBackend::x11, PostingBackend::xtest, BarBackend::x11Window, FrontAppBackend::x11}},
        {"sway", sway,
         {KeysBackend::links, false, ClipboardBackend::wlrDataControl, PostingBackend::virtualKeyboard, BarBackend::layerShell,
          FrontAppBackend::foreignToplevel}},
        {"KDE: the links until the portal gives a shortcut", kde,
         {KeysBackend::links, false, ClipboardBackend::extDataControl, PostingBackend::remoteDesktopPortal,
          BarBackend::layerShell, FrontAppBackend::accessibility},
         true},
        {"GNOME: an X display is no clipboard of ours", gnome,
         {KeysBackend::links, false, ClipboardBackend::none, PostingBackend::remoteDesktopPortal,
          BarBackend::plainWindow, FrontAppBackend::accessibility}},
        {"GNOME, Qt on XWayland", gnomeOnXWayland,
         {KeysBackend::links, false, ClipboardBackend::none, PostingBackend::remoteDesktopPortal,
          BarBackend::xwaylandWindow, FrontAppBackend::accessibility}},
        {"bare compositor", bare,
         {KeysBackend::links, false, ClipboardBackend::none, PostingBackend::none, BarBackend::plainWindow,
          FrontAppBackend::accessibility}},
        {"evdev, input group", evdevUser,
         {KeysBackend::evdev, false, ClipboardBackend::wlrDataControl, PostingBackend::virtualKeyboard, BarBackend::layerShell,
          FrontAppBackend::foreignToplevel}},
        {"evdev, not in the group", evdevOutsider,
         {KeysBackend::links, false, ClipboardBackend::wlrDataControl, PostingBackend::virtualKeyboard, BarBackend::layerShell,
          FrontAppBackend::foreignToplevel}},
        {"nothing at all", SessionFindings{}, BackendChoice{}},
    };
    for (const Case& c : cases) {
        // Names the desktop in a failure's output, since all rows share the checks below.
        SCOPED_TRACE(c.desktop);
        const BackendChoice choice = chooseBackends(c.findings);
        EXPECT_EQ(choice.keys, c.expected.keys);
        EXPECT_EQ(choice.askGlobalShortcuts, c.asksGlobalShortcuts);
        EXPECT_EQ(choice.clipboard, c.expected.clipboard);
        EXPECT_EQ(choice.posting, c.expected.posting);
        EXPECT_EQ(choice.bar, c.expected.bar);
        // postingAtStart is not compared in this table; the test of the notes covers it.
        EXPECT_EQ(choice.frontApp, c.expected.frontApp);
    }
}

// Compares the complete line for two extremes: a compositor with portals, and a session where
// nothing answered.
TEST(SessionProbe, TheLineNamesWhatWasFoundWhatIsMissingAndTheChoices) {
    SessionFindings kde = wayland();
    // Unlike the KDE of the table above, this one has no layer-shell, so the line shows the long
    // text for a bar that is not shown. The ext protocol alone is enough to keep data-control out
    // of the missing list.
    kde.extDataControl = 1, kde.globalShortcutsPortal = 1, kde.remoteDesktopPortal = 2, kde.xDisplay = true;
    EXPECT_EQ(probeLogLine(kde, chooseBackends(kde)),
              "desktop probe: Wayland wayland-0 found data-control (ext v1); missing virtual-keyboard, layer-shell, "
              "foreign-toplevel; portal GlobalShortcuts v1, RemoteDesktop v2; X display yes; keys: quendra: links until "
              "the GlobalShortcuts portal gives a shortcut, clipboard: data-control (ext), posting: RemoteDesktop "
              "portal (asked at the first key), bar: none shown (a window would take the keyboard focus; the tray "
              "shows the state, notices come as notifications), front app: AT-SPI active window");
    // Only the reason is set. The line wraps it in parentheses of its own, hence the doubled
    // closing one in the expected text, and it lists no missing globals. Without an X display
    // either, the front app comes out as unknown.
    SessionFindings none;
    none.waylandProblem = "no Wayland compositor answers at wayland-9 (No such file or directory)";
    EXPECT_EQ(probeLogLine(none, chooseBackends(none)),
              "desktop probe: no Wayland compositor (no Wayland compositor answers at wayland-9 (No such file or "
              "directory)); portal GlobalShortcuts absent, RemoteDesktop absent; X display no; keys: quendra: links, "
              "clipboard: this process only, posting: none, bar: none shown (a window would take the keyboard focus; "
              "the tray shows the state, notices come as notifications), front app: unknown");
}

// The exact counts matter as much as the texts: they show that no note appears for a service that
// needs nothing of the user.
TEST(SessionProbe, NotesTellTheUserWhatOnlyTheyCanDo) {
    SessionFindings outsider = wayland();
    // These three globals silence the notes on posting, clipboard and front app, which leaves the
    // group note and the links note. The absent layer-shell adds none, as no note is about the
    // bar.
    outsider.virtualKeyboard = 1, outsider.wlrDataControl = 2, outsider.foreignToplevel = 3;
    outsider.evdevOptedIn = true;
    const auto notes = setupNotes(outsider, chooseBackends(outsider));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("not in the \"input\" group"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("quendra://start (press) and quendra://stop (release)"), std::string::npos) << notes[1];
    // GNOME runs a custom shortcut on its press only: its one key is bound to the toggle.
    SessionFindings pressOnly = outsider;
    // The flag changes the wording of the links note only, so the count stays at two.
    pressOnly.shortcutsOnPressOnly = true;
    const auto pressOnlyNotes = setupNotes(pressOnly, chooseBackends(pressOnly));
    ASSERT_EQ(pressOnlyNotes.size(), 2u);
    EXPECT_NE(pressOnlyNotes[1].find("bind a key to the link quendra://toggle in Settings › Keyboard › Custom "
                                     "Shortcuts"),
              std::string::npos)
        << pressOnlyNotes[1];
    // The start link must not appear as well: where a shortcut runs on press only, a stop bound to
    // the release would not run.
    EXPECT_EQ(pressOnlyNotes[1].find("quendra://start"), std::string::npos) << pressOnlyNotes[1];

    // Lacks each of the five globals, so posting goes to the portal, there is no clipboard, and
    // the front app is known from accessibility. That makes three notes, in that order.
    SessionFindings gnome = wayland();
    gnome.remoteDesktopPortal = 2, gnome.xDisplay = true, gnome.globalShortcutsPortal = 1;
    // Where a GlobalShortcuts portal is listed, its own answer tells whether a key is given
    // (the shortcut's unavailable line has the links hint): no note says so before it.
    const auto gnomeNotes = setupNotes(gnome, chooseBackends(gnome));
    ASSERT_EQ(gnomeNotes.size(), 3u);
    EXPECT_NE(gnomeNotes[0].find("asks at the first dictation"), std::string::npos) << gnomeNotes[0];
    EXPECT_NE(gnomeNotes[1].find("Quendra's clipboard is its own"), std::string::npos) << gnomeNotes[1];
    EXPECT_NE(gnomeNotes[2].find("known only from applications that take part in accessibility"), std::string::npos)
        << gnomeNotes[2];
    // Where the desktop asks nothing (Plasma), the session is made at start and nothing is said
    // of a dialog.
    SessionFindings kde = gnome;
    // The only change from gnome, so the differences below come from this flag alone.
    kde.remoteDesktopAsksNothing = true;
    const auto kdeChoice = chooseBackends(kde);
    // The same portal gives both values, so the flag decides and not the portal's version.
    EXPECT_TRUE(kdeChoice.postingAtStart);
    EXPECT_FALSE(chooseBackends(gnome).postingAtStart);
    const auto kdeNotes = setupNotes(kde, kdeChoice);
    // Three notes become two because the one about the consent dialog is dropped. The clipboard
    // note moves from index 1 to index 0.
    ASSERT_EQ(kdeNotes.size(), 2u);
    EXPECT_EQ(kdeNotes[0], gnomeNotes[1]);

    // An X session has nothing to tell: its keys and posting are X11's own, and the clipboard and
    // front app notes require a Wayland display.
    SessionFindings x11Session;
    x11Session.xDisplay = true;
    EXPECT_TRUE(setupNotes(x11Session, chooseBackends(x11Session)).empty());
}

}  // namespace
}  // namespace waylanddesktop
