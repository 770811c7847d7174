#pragma once
// The compositor's list of windows (zwlr_foreign_toplevel_manager_v1, wlroots): each window's app
// id and title, and which one is activated (the application in front). Runs on the main loop.
// The protocol names no process, so the front application is known by its app id only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace waylanddesktop {

class WaylandConnection;

struct ToplevelWindow {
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
    // Called on the main loop whenever another window becomes the activated one.
    void onActivatedChange(std::function<void(const std::optional<ToplevelWindow>&)> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop
