#pragma once
// The compositor's list of windows (zwlr_foreign_toplevel_manager_v1, wlroots): each window's app
// id and title, which one is activated (the application in front), and activating one with our
// seat. Runs on the main loop. The protocol names no process, so a window is known by its app id
// only (WaylandWorkspace looks for its process).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace waylanddesktop {

class WaylandConnection;

struct ToplevelWindow {
    uint64_t id = 0;  // ours, never reused, for as long as the compositor lists the window
    std::string appId;
    std::string title;
};

class ForeignToplevels {
public:
    // Throws std::runtime_error when the compositor does not list its windows.
    explicit ForeignToplevels(std::shared_ptr<WaylandConnection> connection);
    ~ForeignToplevels();
    ForeignToplevels(const ForeignToplevels&) = delete;
    ForeignToplevels& operator=(const ForeignToplevels&) = delete;

    // The activated window as of the compositor's latest news (read now).
    std::optional<ToplevelWindow> activated() const;
    // Every window the compositor has described, oldest first (read now).
    std::vector<ToplevelWindow> windows() const;
    // Asks the compositor to activate the window (focus it with our seat); false when it is no
    // longer listed or there is no seat. The change is announced when the compositor makes it.
    bool activate(uint64_t windowId);
    // Called on the main loop whenever another window becomes the activated one.
    void onActivatedChange(std::function<void(const std::optional<ToplevelWindow>&)> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop
