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
    services.keyboard = std::make_unique<WaylandKeyboard>(connection, services.toplevels);
    return services;
}

}  // namespace waylanddesktop
