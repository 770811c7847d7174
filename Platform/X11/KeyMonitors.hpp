#pragma once
// The key monitors of a keyboard backend (X11, Wayland): global monitors hear the session's
// events the backend reads; local monitors hear Qt's key events in this application's own
// windows (the window's copy, its keysym from nativeVirtualKey, which X11 and Wayland share),
// chained in the order added, one returning none swallowing the event. While one of our windows
// is active the global monitors hear nothing, as elsewhere. Runs on the main loop (Qt's).
#include <functional>
#include <memory>
#include <optional>

#include "Platform/AppKit/Events.hpp"

namespace x11desktop {

class KeyMonitors {
public:
    // `modifierFlags` gives the session's modifier state for the local events.
    explicit KeyMonitors(std::function<uint64_t()> modifierFlags);
    ~KeyMonitors();
    KeyMonitors(const KeyMonitors&) = delete;
    KeyMonitors& operator=(const KeyMonitors&) = delete;

    [[nodiscard]] foundation::ObserverToken addGlobal(appkit::EventMask mask,
                                                      std::function<void(const appkit::Event&)> handler);
    [[nodiscard]] foundation::ObserverToken addLocal(
        appkit::EventMask mask, std::function<std::optional<appkit::Event>(const appkit::Event&)> handler);
    // One of the session's events, for the global monitors.
    void dispatchGlobal(const appkit::Event& event);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace x11desktop
