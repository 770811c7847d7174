#pragma once
// Notices through the desktop's notification server (org.freedesktop.Notifications on the
// session bus): normal urgency, the buttons as actions ("0", "1", ... keyed by index), and the
// server's ActionInvoked signal for our own notices turned into the button handler. post()
// returns at once; the server's id comes back on the main loop, within 5 s, or none. No server
// is reported once through the reporter.
#include <functional>
#include <memory>
#include <string>

#include "Platform/AppKit/UserNotifications.hpp"

namespace qtdesktop {

class DBusNotifications final : public appkit::UserNotifications {
public:
    // `busAddress`: the bus of the notification server; empty for the session bus.
    explicit DBusNotifications(std::function<void(const std::string&)> report, const std::string& busAddress = {});
    ~DBusNotifications() override;
    void post(const appkit::UserNotification& notification, Answered answered = {}) override;
    void onButton(std::function<void(uint32_t id, size_t button)> handler) override;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // an answer still on its way holds it weakly
};

}  // namespace qtdesktop
