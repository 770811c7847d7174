#include "Platform/Wayland/ForeignToplevels.hpp"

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
};

}  // namespace

struct ForeignToplevels::Impl {
    std::shared_ptr<WaylandConnection> connection;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    std::map<Handle*, Toplevel> toplevels;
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
            if (toplevel.activated) return toplevel.window;
        return std::nullopt;
    }

    void settle(Handle* handle) {
        const auto before = front();
        Toplevel& toplevel = toplevels[handle];
        toplevel.window = toplevel.pending;
        toplevel.activated = toplevel.pendingActivated;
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
        const bool same = before.has_value() == now.has_value() &&
                          (!now || (before->appId == now->appId && before->title == now->title));
        if (!same && changed) changed(now);
    }
};

const zwlr_foreign_toplevel_manager_v1_listener ForeignToplevels::Impl::managerListener = {
    [](void* data, zwlr_foreign_toplevel_manager_v1*, Handle* handle) {
        auto* impl = static_cast<Impl*>(data);
        impl->toplevels[handle];
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, impl);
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

void ForeignToplevels::onActivatedChange(std::function<void(const std::optional<ToplevelWindow>&)> handler) {
    impl_->changed = std::move(handler);
}

}  // namespace waylanddesktop
