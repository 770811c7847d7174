#pragma once
// Notices through the desktop's notification server (org.freedesktop.Notifications on the
// session bus): normal urgency, the buttons as actions ("0", "1", ... keyed by index), and the
// server's ActionInvoked signal for our own notices turned into the button handler. post()
// waits for the server's id (5 s at most). No server is reported once through the reporter,
// and post() then answers none.
#include <functional>
#include <memory>
#include <string>

#include "Platform/AppKit/UserNotifications.hpp"

namespace qtdesktop {

class DBusNotifications final : public appkit::UserNotifications {
public:
    explicit DBusNotifications(std::function<void(const std::string&)> report);
    ~DBusNotifications() override;
    std::optional<uint32_t> post(const appkit::UserNotification& notification) override;
    void onButton(std::function<void(uint32_t id, size_t button)> handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop
