#pragma once
// Notices shown by the desktop's notification server: a title, a body and, where the notice
// offers choices, buttons. The Linux backend sends them to org.freedesktop.Notifications on the
// session bus (normal urgency) and hears which button was clicked.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace appkit {

struct UserNotification {
    std::string title;
    std::string body;
    std::vector<std::string> buttons;  // none for a plain notice
    bool operator==(const UserNotification&) const = default;
};

class UserNotifications {
public:
    virtual ~UserNotifications() = default;
    // Runs on the main loop with the notice's id, or none when no notification server took it.
    using Answered = std::function<void(std::optional<uint32_t> id)>;
    // Shows the notice and returns at once, never waiting for the server; `answered` runs once
    // the server has answered, or once it has not within a bound of a few seconds.
    virtual void post(const UserNotification& notification, Answered answered = {}) = 0;
    // Runs on the main loop with the notice's id and the index of the clicked button.
    virtual void onButton(std::function<void(uint32_t id, size_t button)> handler) = 0;
};

}  // namespace appkit
