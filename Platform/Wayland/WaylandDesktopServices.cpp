#include "Platform/Wayland/WaylandDesktopServices.hpp"

#include <stdexcept>

#include "Platform/Wayland/WaylandConnection.hpp"

namespace waylanddesktop {

WaylandDesktopServices makeWaylandDesktopServices(const std::string& displayName) {
    WaylandDesktopServices services;
    std::shared_ptr<WaylandConnection> connection;
    try {
        connection = std::make_shared<WaylandConnection>(displayName);
    } catch (const std::runtime_error& error) {
        services.problem = error.what();
        return services;
    }
    if (connection->global("zwlr_foreign_toplevel_manager_v1"))
        services.toplevels = std::make_shared<ForeignToplevels>(connection);
    if (connection->seat() &&
        (connection->global("ext_data_control_manager_v1") || connection->global("zwlr_data_control_manager_v1")))
        services.pasteboard = std::make_unique<WaylandPasteboard>(connection);
    services.panels = LayerShellPanels::open(connection);
    services.keyboard = std::make_unique<WaylandKeyboard>(connection, services.toplevels);
    return services;
}

void addChosenServices(WaylandDesktopServices& services, const BackendChoice& choice, bool evdevOptedIn,
                       foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log,
                       PortalKeyPoster::Options posterOptions) {
    if (!services.keyboard) return;
    if (choice.askGlobalShortcuts) {
        PortalGlobalShortcut::Options shortcutOptions;
        shortcutOptions.parentWindow = posterOptions.parentWindow;
        services.shortcut = std::make_unique<PortalGlobalShortcut>(mainLoop, log, std::move(shortcutOptions));
    }
    if (choice.posting == PostingBackend::remoteDesktopPortal) {
        if (services.shortcut) posterOptions.dictationKeyHeld = services.shortcut->pressedProbe();
        services.portalPoster = std::make_shared<PortalKeyPoster>(log, posterOptions);
        services.keyboard->usePortalPoster(services.portalPoster, !services.pasteboard);
        // A session made while the shortcut is held (at the first dictation) makes the desktop
        // end the press: where the desktop asks nothing, it is made now.
        if (choice.postingAtStart) services.portalPoster->start();
    }
    if (choice.keys == KeysBackend::evdev || evdevOptedIn) {
        std::string problem;
        WaylandKeyboard* keyboard = services.keyboard.get();
        services.evdevKeys = EvdevKeyboard::open(
            evdevOptedIn, [keyboard](const appkit::Event& event) { keyboard->deliver(event); }, problem);
        if (!services.evdevKeys) {
            log("hotkey: no evdev keys: " + problem);
            return;
        }
        EvdevKeyboard* evdev = services.evdevKeys.get();
        keyboard->attachKeySource([evdev] { return evdev->modifierFlags(); });
    }
}

}  // namespace waylanddesktop
