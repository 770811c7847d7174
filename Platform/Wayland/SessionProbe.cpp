/*
 * Turns the plain findings of a probe into one backend per service, and both into text for the log
 * and the user. chooseBackends comes first, and probeLogLine and setupNotes then take its choice
 * together with the same findings, because they read some facts from one and some from the other.
 * Nothing here asks the system or keeps state, so the same findings give the same choice and the
 * same text. The order of the tests inside chooseBackends is the order of preference.
 */
#include "Platform/Wayland/SessionProbe.hpp"

#include <charconv>

namespace waylanddesktop {
namespace {

std::string versionText(uint32_t version) {
    // The largest uint32_t, 4294967295, has ten digits, so the conversion cannot run out of room.
    // std::to_chars writes no terminating zero, which is why the string is built from the range up
    // to the returned end.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, version).ptr;
    return "v" + std::string(digits, end);
}

std::string joined(const std::vector<std::string>& parts, const char* empty) {
    if (parts.empty()) return empty;
    std::string text;
    // The separator goes in front of a part once text has content, so "a" and "b" give "a, b" with
    // nothing trailing.
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Both data-control protocols are listed when both are announced, each with its own version,
// although chooseBackends uses one and missingGlobals is content with either.
std::vector<std::string> foundGlobals(const SessionFindings& findings) {
    std::vector<std::string> found;
    if (findings.virtualKeyboard) found.push_back("virtual-keyboard " + versionText(*findings.virtualKeyboard));
    if (findings.extDataControl) found.push_back("data-control (ext " + versionText(*findings.extDataControl) + ")");
    if (findings.wlrDataControl) found.push_back("data-control (wlr " + versionText(*findings.wlrDataControl) + ")");
    if (findings.layerShell) found.push_back("layer-shell " + versionText(*findings.layerShell));
    if (findings.foreignToplevel) found.push_back("foreign-toplevel " + versionText(*findings.foreignToplevel));
    return found;
}

std::string portalText(const char* name, const std::optional<uint32_t>& version) {
    return std::string(name) + " " + (version ? versionText(*version) : "absent");
}

}  // namespace

// Each service is decided on its own from the findings, so a compositor may give the bar its
// layer-shell and still leave key posting to the portal.
BackendChoice chooseBackends(const SessionFindings& f) {
    BackendChoice choice;
    // Without a compositor the portal findings count for nothing. An X display gives X11 for every
    // service; with neither, the defaults of BackendChoice stand: links, no clipboard, no posting,
    // plain window, front app unknown.
    if (!f.waylandDisplay) {
        if (f.xDisplay)
            return {KeysBackend::x11, false, ClipboardBackend::x11, PostingBackend::xtest, BarBackend::x11Window,
                    FrontAppBackend::x11};
        return choice;
    }
    // Opting in is not enough: without the input group the keys fall back to the links, and
    // setupNotes tells the user why.
    choice.keys = f.evdevOptedIn && f.inInputGroup ? KeysBackend::evdev : KeysBackend::links;
    // Set independently of the keys backend, so the portal is asked beside evdev as well as beside
    // the links.
    choice.askGlobalShortcuts = f.globalShortcutsPortal.has_value();
    // The ext protocol wins when both are announced: ext 1 with wlr 2 gives extDataControl, as the
    // version numbers are not compared.
    choice.clipboard = f.extDataControl   ? ClipboardBackend::extDataControl
                       : f.wlrDataControl ? ClipboardBackend::wlrDataControl
                                          : ClipboardBackend::none;
    choice.posting = f.virtualKeyboard       ? PostingBackend::virtualKeyboard
                     : f.remoteDesktopPortal ? PostingBackend::remoteDesktopPortal
                                             : PostingBackend::none;
    // Asks whether the toolkit's own windows are X11 windows, not whether an X display exists.
    // XWayland may be running while Qt draws on Wayland, and then the bar is still a plain window.
    choice.bar = f.layerShell     ? BarBackend::layerShell
                 : f.toolkitOnX11 ? BarBackend::xwaylandWindow
                                  : BarBackend::plainWindow;
    choice.frontApp = f.foreignToplevel ? FrontAppBackend::foreignToplevel : FrontAppBackend::accessibility;
    // Has to follow the choice of posting. Where a virtual keyboard was chosen this stays false
    // even if the portal would ask nothing, since no portal session is needed.
    choice.postingAtStart = choice.posting == PostingBackend::remoteDesktopPortal && f.remoteDesktopAsksNothing;
    return choice;
}

// Looks at the globals alone, so findings without a compositor name all four. probeLogLine
// therefore calls it only when one was reached.
std::vector<std::string> missingGlobals(const SessionFindings& findings) {
    std::vector<std::string> missing;
    if (!findings.virtualKeyboard) missing.push_back("virtual-keyboard");
    if (!findings.extDataControl && !findings.wlrDataControl) missing.push_back("data-control");
    if (!findings.layerShell) missing.push_back("layer-shell");
    if (!findings.foreignToplevel) missing.push_back("foreign-toplevel");
    return missing;
}

// The switch has no default, so a compiler can warn when a new enumerator has no text. The return
// after it covers values outside the enumerators; the overloads below are built the same way.
std::string describe(KeysBackend backend) {
    switch (backend) {
    case KeysBackend::x11: return "X11 key monitor";
    case KeysBackend::globalShortcutsPortal: return "GlobalShortcuts portal";
    case KeysBackend::evdev: return "evdev";
    case KeysBackend::links: return "quendra: links";
    }
    return {};
}
std::string describe(ClipboardBackend backend) {
    switch (backend) {
    case ClipboardBackend::x11: return "X11 clipboard";
    case ClipboardBackend::extDataControl: return "data-control (ext)";
    case ClipboardBackend::wlrDataControl: return "data-control (wlr)";
    case ClipboardBackend::none: return "this process only";
    }
    return {};
}
std::string describe(PostingBackend backend) {
    switch (backend) {
    case PostingBackend::xtest: return "XTest";
    case PostingBackend::virtualKeyboard: return "virtual keyboard";
    // Holds only for a session made on demand; probeLogLine puts its own words here when
    // postingAtStart is set.
    case PostingBackend::remoteDesktopPortal: return "RemoteDesktop portal (asked at the first key)";
    case PostingBackend::none: return "none";
    }
    return {};
}
std::string describe(BarBackend backend) {
    switch (backend) {
    case BarBackend::x11Window: return "X11 window";
    case BarBackend::layerShell: return "layer-shell overlay";
    case BarBackend::xwaylandWindow: return "XWayland window (Qt runs on XWayland)";
    case BarBackend::plainWindow:
        return "none shown (a window would take the keyboard focus; the tray shows the state, notices come as "
               "notifications)";
    }
    return {};
}

std::string describe(FrontAppBackend backend) {
    switch (backend) {
    case FrontAppBackend::x11: return "X11 active window";
    case FrontAppBackend::foreignToplevel: return "foreign-toplevel";
    case FrontAppBackend::accessibility: return "AT-SPI active window";
    case FrontAppBackend::unknown: return "unknown";
    }
    return {};
}

// The wording and the separators are compared as exact text by the tests, so a changed comma or
// semicolon has to be changed there too.
std::string probeLogLine(const SessionFindings& f, const BackendChoice& choice) {
    std::string line = "desktop probe: ";
    // The display is dereferenced only in this branch. In the other one the reason is put in
    // parentheses when there is one, and is left out when no Wayland display was named at all.
    if (f.waylandDisplay)
        line += "Wayland " + *f.waylandDisplay + " found " + joined(foundGlobals(f), "none") + "; missing " +
                joined(missingGlobals(f), "none");
    else
        line += "no Wayland compositor" + (f.waylandProblem.empty() ? std::string() : " (" + f.waylandProblem + ")");
    line += "; portal " + portalText("GlobalShortcuts", f.globalShortcutsPortal) + ", " +
            portalText("RemoteDesktop", f.remoteDesktopPortal);
    line += std::string("; X display ") + (f.xDisplay ? "yes" : "no");
    // Group membership is mentioned only to those who opted in, as it has no bearing on the choice
    // otherwise.
    if (f.evdevOptedIn) line += std::string("; evdev opted in, input group ") + (f.inInputGroup ? "yes" : "no");
    line += "; keys: " + describe(choice.keys) +
            (choice.askGlobalShortcuts ? " until the GlobalShortcuts portal gives a shortcut" : "") +
            ", clipboard: " + describe(choice.clipboard) +
            ", posting: " + (choice.postingAtStart ? "RemoteDesktop portal (its session made at start)" : describe(choice.posting)) +
            ", bar: " + describe(choice.bar) +
            ", front app: " + describe(choice.frontApp);
    return line;
}

std::string notInInputGroupMessage() {
    return "evdev keys are switched on, but this user is not in the \"input\" group, so /dev/input cannot be "
           "read: add the user to it (sudo usermod -aG input $USER) and log in again";
}

// The notes come in a fixed order: evdev, links, posting, clipboard, front app. Several can apply
// at once: an evdev user outside the group, on a desktop without the GlobalShortcuts portal, gets
// both of the first two.
std::vector<std::string> setupNotes(const SessionFindings& f, const BackendChoice& choice) {
    std::vector<std::string> notes;
    if (f.evdevOptedIn && !f.inInputGroup)
        notes.push_back(notInInputGroupMessage());
    // Where the GlobalShortcuts portal is asked, its answer says whether a key is given.
    if (choice.keys == KeysBackend::links && !choice.askGlobalShortcuts)
        notes.push_back(f.shortcutsOnPressOnly
                            ? "the desktop offers no global shortcuts to applications: bind a key to the link "
                              "quendra://toggle in Settings › Keyboard › Custom Shortcuts (GNOME runs a shortcut on "
                              "its press only; see the README)"
                            : "the desktop offers no global shortcuts to applications: bind a key to the links "
                              "quendra://start (press) and quendra://stop (release) in the desktop's or "
                              "compositor's settings (see the README)");
    if (choice.posting == PostingBackend::remoteDesktopPortal && !choice.postingAtStart)
        notes.push_back(
            "the desktop asks at the first dictation before Quendra may press keys (RemoteDesktop portal; a portal "
            "older than version 2 asks again at every start)");
    // The check for a compositor matters because a default choice also has no posting, clipboard
    // or compositor. Without it, a session where nothing was found would be told what its desktop
    // forbids.
    if (f.waylandDisplay && choice.posting == PostingBackend::none)
        notes.push_back("the desktop lets no application press keys: the dictation is left on the clipboard to paste");
    if (f.waylandDisplay && choice.clipboard == ClipboardBackend::none)
        notes.push_back(
            "the desktop lets no background application use the clipboard (no data-control): Quendra's clipboard "
            "is its own, which other apps do not read");
    if (f.waylandDisplay && choice.frontApp == FrontAppBackend::accessibility)
        notes.push_back(
            "the desktop does not tell which application is in front: it is known only from applications that "
            "take part in accessibility (AT-SPI); with others a paste goes to whatever has the focus");
    return notes;
}

}  // namespace waylanddesktop
