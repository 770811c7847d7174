#pragma once
// One wayland-client connection of our own (Qt's is out of reach in Debian's Qt 6.4): the
// registry's globals as the compositor announced them, the seat, and event dispatch on the main
// loop (Qt's): a socket notifier reads the events, and pending ones are dispatched and requests
// flushed whenever the loop is about to sleep. Private to this folder: it names libwayland's
// types.
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace waylanddesktop {

struct RegistryGlobal {
    uint32_t name = 0;
    std::string interface;
    uint32_t version = 0;
};

class WaylandConnection {
public:
    // Connects to `displayName` (a socket name in $XDG_RUNTIME_DIR or an absolute path; empty:
    // $WAYLAND_DISPLAY) and reads the registry. Throws std::runtime_error when no compositor
    // answers.
    explicit WaylandConnection(const std::string& displayName = {});
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    const std::vector<RegistryGlobal>& globals() const { return globals_; }
    std::optional<RegistryGlobal> global(const std::string& interface) const;
    // Binds the global at the lower of its version and `maximumVersion`; nullptr when absent.
    void* bind(const wl_interface& interface, uint32_t maximumVersion) const;
    // Binds that one global (of an interface announced more than once, such as wl_output).
    void* bind(const RegistryGlobal& global, const wl_interface& interface, uint32_t maximumVersion) const;
    // The first seat; nullptr when the compositor has none.
    wl_seat* seat() const { return seat_; }

    // Sends what is queued and waits until the compositor has handled it, dispatching the
    // events it sent meanwhile. False once the connection is broken.
    bool roundtrip();
    // Waits until the compositor has handled what is queued without dispatching anything it
    // sent meanwhile (that waits for the main loop), so no handler runs inside the caller's
    // request: a client's read of our clipboard that a posted key caused, say. False once the
    // connection is broken.
    bool sync();
    void flush();
    // Starts reading events on the main loop (the probe alone needs no loop).
    void dispatchOnMainLoop();

private:
    void dispatchPending();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::vector<RegistryGlobal> globals_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool broken_ = false;
};

}  // namespace waylanddesktop
