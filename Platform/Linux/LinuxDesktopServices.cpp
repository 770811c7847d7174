#include "Platform/Linux/LinuxDesktopServices.hpp"

#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <stdexcept>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/DesktopShortcut.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Desktop/MemoryAccessibility.hpp"
#include "Platform/Desktop/MemoryKeyboard.hpp"
#include "Platform/Desktop/MemoryWorkspace.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Linux/PortalParentWindow.hpp"
#include "Platform/Qt/ClipboardKeeper.hpp"
#include "Platform/Qt/QtPanels.hpp"
#include "Platform/X11/X11Keyboard.hpp"
#include "Platform/X11/X11Pasteboard.hpp"
#include "Platform/X11/X11Workspace.hpp"
#include "Platform/Wayland/ToplevelProcesses.hpp"
#include "Platform/Wayland/WaylandDesktopServices.hpp"
#include "Platform/Wayland/WaylandPasteboard.hpp"
#include "Platform/Wayland/WaylandWorkspace.hpp"

namespace qtdesktop {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

constexpr const char* noAccessibility = "; accessibility: none";
constexpr const char* atspiAccessibility = "; accessibility: AT-SPI";

// The process's one AT-SPI service, which lives as long as the process.
std::shared_ptr<accessibility::AccessibilityService> sessionAccessibility() {
    return {std::shared_ptr<void>(), &accessibility::systemAccessibility()};
}

// The in-memory desktop with nothing in front, no accessibility trust and no key posting, over
// a clipboard of this process: what stands in where the session has no backend.
struct UnattachedDesktop {
    appkit::MemoryPasteboard clipboard{false};
    desktop::DesktopModel model{clipboard};
    desktop::MemoryWorkspace workspace{model, foundation::systemDispatcher().mainLoop()};
    desktop::MemoryAccessibility accessibility{model, workspace};
    desktop::MemoryKeyboard keyboard{model, foundation::systemDispatcher().mainLoop(), static_cast<int32_t>(::getpid())};

    UnattachedDesktop() {
        accessibility.setTrusted(false);
        keyboard.setCanPostEvents(false);
    }
};

// Each service shares the ownership of the one desktop it belongs to.
LinuxDesktopServices inMemory(const std::string& why, const std::shared_ptr<UnattachedDesktop>& desk) {
    return {"in-memory (" + why + ")" + noAccessibility,
            {desk, &desk->keyboard},
            {desk, &desk->workspace},
            {desk, &desk->clipboard},
            {desk, &desk->accessibility},
            {}, {}, {}};
}

// A clipboard still ours at quit goes to its keeper, our executable in its keeper's mode.
void handOwnedClipboard(std::optional<OwnedClipboard> contents, const std::filesystem::path& executable,
                        const std::function<void(const std::string&)>& log) {
    if (contents)
        handClipboardToKeeper(std::move(*contents), {executable.string(), clipboardKeeperMode},
                              log ? log : [](const std::string&) {});
}

// What the compositor and the portal allow, the in-memory services for the rest: this process's
// clipboard where there is no data-control. The front app comes from the compositor's window list,
// else from the accessibility bus.
LinuxDesktopServices onWayland(const SessionEnvironment& environment, const std::shared_ptr<UnattachedDesktop>& desk,
                               const std::function<void(const std::string&)>& log,
                               const DesktopServiceOptions& chosen) {
    waylanddesktop::ProbeOptions options;
    options.waylandDisplay = environment.waylandDisplay;
    options.evdevOptedIn = chosen.evdevKeys;
    waylanddesktop::SessionFindings findings = waylanddesktop::probeSession(options);
    findings.toolkitOnX11 = qGuiApp && QGuiApplication::platformName() == "xcb";
    waylanddesktop::BackendChoice choice = waylanddesktop::chooseBackends(findings);
    auto backends = std::make_shared<waylanddesktop::WaylandDesktopServices>(
        waylanddesktop::makeWaylandDesktopServices(environment.waylandDisplay));
    if (!backends->keyboard) return inMemory("no Wayland compositor: " + backends->problem, desk);
    waylanddesktop::PortalKeyPoster::Options posterOptions{findings.remoteDesktopPortal.value_or(1),
                                                           chosen.remoteDesktopRestoreToken,
                                                           chosen.keepRemoteDesktopRestoreToken,
                                                           [log] { return portalParentWindow(log); }};
    waylanddesktop::addChosenServices(*backends, choice, findings.evdevOptedIn, foundation::systemDispatcher().mainLoop(),
                                      log ? log : [](const std::string&) {}, std::move(posterOptions));
    // The line says what was built: evdev keys that cannot be read leave the links; a compositor that lists layer-shell but gave no surfaces
    // gets Qt's own windows.
    if (choice.bar == waylanddesktop::BarBackend::layerShell && !backends->panels)
        choice.bar = findings.toolkitOnX11 ? waylanddesktop::BarBackend::xwaylandWindow
                                           : waylanddesktop::BarBackend::plainWindow;
    if (choice.keys == waylanddesktop::KeysBackend::evdev && !backends->evdevKeys)
        choice.keys = waylanddesktop::KeysBackend::links;
    if (!backends->pasteboard) choice.clipboard = waylanddesktop::ClipboardBackend::none;
    const auto accessibility = sessionAccessibility();
    LinuxDesktopServices services{waylanddesktop::probeLogLine(findings, choice) + atspiAccessibility,
                                  {backends, backends->keyboard.get()},
                                  std::make_shared<waylanddesktop::WaylandWorkspace>(
                                      backends->toplevels, accessibility,
                                      waylanddesktop::ownWaylandSocketPath(environment.waylandDisplay)),
                                  {desk, &desk->clipboard},
                                  accessibility,
                                  {}, {}, {}};
    services.setupNotes = waylanddesktop::setupNotes(findings, choice);
    if (auto toplevels = backends->toplevels)
        services.focusKeeper = [toplevels]() -> std::function<void()> {
            const auto front = toplevels->activated();
            if (!front) return {};
            return [toplevels, id = front->id] { toplevels->activate(id); };
        };
    if (backends->pasteboard) {
        services.pasteboard = {backends, backends->pasteboard.get()};
        services.keepClipboardAfterQuit = [backends, log](const std::filesystem::path& executable) {
            handOwnedClipboard(backends->pasteboard->ownedContents(), executable, log);
        };
    }
    if (auto poster = backends->portalPoster) services.releaseKeysAtQuit = [poster] { poster->releaseKeys(); };
    if (backends->shortcut) services.shortcut = {backends, backends->shortcut.get()};
    if (choice.bar == waylanddesktop::BarBackend::layerShell) services.floatingPanels = {backends, backends->panels.get()};
    // A plain Wayland window is given the keyboard focus when it appears: no bar is shown there.
    if (choice.bar == waylanddesktop::BarBackend::plainWindow) services.floatingPanels = unshownFloatingPanels();
    return services;
}

}  // namespace

int runClipboardKeeper() {
    // The keeper inherits the environment of the instance that started it, so it finds the same
    // session.
    return runClipboardKeeper(STDIN_FILENO, STDOUT_FILENO, []() -> std::optional<KeeperClipboard> {
        switch (linuxSession(SessionEnvironment::current())) {
        case LinuxSession::wayland: return waylanddesktop::keeperClipboard();
        case LinuxSession::x11: return x11desktop::keeperClipboard();
        case LinuxSession::none: break;
        }
        return std::nullopt;
    });
}

SessionEnvironment SessionEnvironment::current() {
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE")};
}

LinuxSession linuxSession(const SessionEnvironment& environment) {
    if (!environment.waylandDisplay.empty() || environment.sessionType == "wayland") return LinuxSession::wayland;
    if (!environment.display.empty()) return LinuxSession::x11;
    return LinuxSession::none;
}

LinuxDesktopServices chooseLinuxDesktopServices(const SessionEnvironment& environment,
                                                std::function<void(const std::string&)> log,
                                                const DesktopServiceOptions& options) {
    auto unattached = std::make_shared<UnattachedDesktop>();
    switch (linuxSession(environment)) {
    case LinuxSession::none:
        return inMemory("no graphical session", unattached);
    case LinuxSession::wayland:
        return onWayland(environment, unattached, log, options);
    case LinuxSession::x11:
        try {
            auto clipboard = std::make_shared<x11desktop::X11Pasteboard>();
            LinuxDesktopServices services{
                std::string("X11 (keys, key posting, front app, clipboard)") + atspiAccessibility,
                std::make_shared<x11desktop::X11Keyboard>(), std::make_shared<x11desktop::X11Workspace>(), clipboard,
                sessionAccessibility(), {}, {},
                std::make_shared<x11desktop::X11Pasteboard>(x11desktop::X11Pasteboard::Selection::primary)};
            // An X selection goes with its owner, and Qt hands ours to a clipboard manager only
            // as its application is torn down, which a quit skips.
            services.keepClipboardAfterQuit = [clipboard, log](const std::filesystem::path& executable) {
                handOwnedClipboard(clipboard->ownedContents(), executable, log);
            };
            return services;
        } catch (const std::runtime_error& error) {
            return inMemory(std::string("the X11 backends failed: ") + error.what(), unattached);
        }
    }
    return inMemory("an unknown session", unattached);
}

}  // namespace qtdesktop
