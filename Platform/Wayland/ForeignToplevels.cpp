#include "Platform/Wayland/ForeignToplevels.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "Platform/Wayland/WaylandConnection.hpp"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace waylanddesktop {
namespace {

using Handle = zwlr_foreign_toplevel_handle_v1;

struct Toplevel {
    ToplevelWindow window;        // as of the last "done"
    ToplevelWindow pending;       // changes until "done"
    bool activated = false;
    bool pendingActivated = false;
    bool described = false;  // a first "done" came
};

}  // namespace

struct ForeignToplevels::Impl {
    std::shared_ptr<WaylandConnection> connection;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    std::map<Handle*, Toplevel> toplevels;
    uint64_t lastId = 0;
    std::function<void(const std::optional<ToplevelWindow>&)> changed;

    static const zwlr_foreign_toplevel_manager_v1_listener managerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener handleListener;

    explicit Impl(std::shared_ptr<WaylandConnection> shared) : connection(std::move(shared)) {
        manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            connection->bind(zwlr_foreign_toplevel_manager_v1_interface, 3));
        if (!manager) throw std::runtime_error("the compositor does not list its windows (no foreign-toplevel)");
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, this);
        connection->roundtrip();
        connection->dispatchOnMainLoop();
    }
    ~Impl() {
        for (auto& [handle, toplevel] : toplevels) zwlr_foreign_toplevel_handle_v1_destroy(handle);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        connection->flush();
    }

    std::optional<ToplevelWindow> front() const {
        for (const auto& [handle, toplevel] : toplevels)
            if (toplevel.described && toplevel.activated) return toplevel.window;
        return std::nullopt;
    }

    void add(Handle* handle) {
        Toplevel& toplevel = toplevels[handle];
        toplevel.pending.id = ++lastId;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, this);
    }

    void settle(Handle* handle) {
        const auto before = front();
        Toplevel& toplevel = toplevels[handle];
        toplevel.window = toplevel.pending;
        toplevel.activated = toplevel.pendingActivated;
        toplevel.described = true;
        announceIfChanged(before);
    }

    void remove(Handle* handle) {
        const auto before = front();
        toplevels.erase(handle);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        announceIfChanged(before);
    }

    void announceIfChanged(const std::optional<ToplevelWindow>& before) {
        const auto now = front();
        const bool same = before.has_value() == now.has_value() && (!now || before->id == now->id);
        if (!same && changed) changed(now);
    }
};

const zwlr_foreign_toplevel_manager_v1_listener ForeignToplevels::Impl::managerListener = {
    [](void* data, zwlr_foreign_toplevel_manager_v1*, Handle* handle) {
        static_cast<Impl*>(data)->add(handle);
    },
    [](void*, zwlr_foreign_toplevel_manager_v1*) {},
};

const zwlr_foreign_toplevel_handle_v1_listener ForeignToplevels::Impl::handleListener = {
    [](void* data, Handle* handle, const char* title) {
        static_cast<Impl*>(data)->toplevels[handle].pending.title = title;
    },
    [](void* data, Handle* handle, const char* appId) {
        static_cast<Impl*>(data)->toplevels[handle].pending.appId = appId;
    },
    [](void*, Handle*, wl_output*) {},
    [](void*, Handle*, wl_output*) {},
    [](void* data, Handle* handle, wl_array* states) {
        bool activated = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        static_cast<Impl*>(data)->toplevels[handle].pendingActivated = activated;
    },
    [](void* data, Handle* handle) { static_cast<Impl*>(data)->settle(handle); },
    [](void* data, Handle* handle) { static_cast<Impl*>(data)->remove(handle); },
    [](void*, Handle*, Handle*) {},
};

ForeignToplevels::ForeignToplevels(std::shared_ptr<WaylandConnection> connection)
    : impl_(std::make_unique<Impl>(std::move(connection))) {}
ForeignToplevels::~ForeignToplevels() = default;

std::optional<ToplevelWindow> ForeignToplevels::activated() const {
    impl_->connection->roundtrip();
    return impl_->front();
}

std::vector<ToplevelWindow> ForeignToplevels::windows() const {
    impl_->connection->roundtrip();
    std::vector<ToplevelWindow> all;
    for (const auto& [handle, toplevel] : impl_->toplevels)
        if (toplevel.described) all.push_back(toplevel.window);
    std::sort(all.begin(), all.end(), [](const ToplevelWindow& a, const ToplevelWindow& b) { return a.id < b.id; });
    return all;
}

bool ForeignToplevels::activate(uint64_t windowId) {
    wl_seat* seat = impl_->connection->seat();
    if (!seat) return false;
    for (const auto& [handle, toplevel] : impl_->toplevels)
        if (toplevel.described && toplevel.window.id == windowId) {
            zwlr_foreign_toplevel_handle_v1_activate(handle, seat);
            return impl_->connection->roundtrip();
        }
    return false;
}

void ForeignToplevels::onActivatedChange(std::function<void(const std::optional<ToplevelWindow>&)> handler) {
    impl_->changed = std::move(handler);
}

}  // namespace waylanddesktop
