#include "Platform/Wayland/WaylandConnection.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace waylanddesktop {
namespace {

void announced(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    static_cast<std::vector<RegistryGlobal>*>(data)->push_back({name, interface, version});
}
void removed(void* data, wl_registry*, uint32_t name) {
    auto& globals = *static_cast<std::vector<RegistryGlobal>*>(data);
    std::erase_if(globals, [name](const RegistryGlobal& global) { return global.name == name; });
}
const wl_registry_listener registryListener = {announced, removed};

}  // namespace

WaylandConnection::WaylandConnection(const std::string& displayName) {
    display_ = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!display_)
        throw std::runtime_error("no Wayland compositor answers" +
                                 (displayName.empty() ? std::string() : " at " + displayName) + " (" +
                                 std::strerror(errno) + ")");
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, &globals_);
    if (wl_display_roundtrip(display_) < 0) {
        wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
        throw std::runtime_error("the Wayland compositor closed the connection while its registry was read");
    }
    seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
}

WaylandConnection::~WaylandConnection() {
    notifier_.reset();
    if (seat_) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

std::optional<RegistryGlobal> WaylandConnection::global(const std::string& interface) const {
    for (const RegistryGlobal& global : globals_)
        if (global.interface == interface) return global;
    return std::nullopt;
}

void* WaylandConnection::bind(const wl_interface& interface, uint32_t maximumVersion) const {
    auto found = global(interface.name);
    if (!found) return nullptr;
    return bind(*found, interface, maximumVersion);
}

void* WaylandConnection::bind(const RegistryGlobal& global, const wl_interface& interface,
                              uint32_t maximumVersion) const {
    return wl_registry_bind(registry_, global.name, &interface, std::min(global.version, maximumVersion));
}

bool WaylandConnection::roundtrip() {
    if (broken_ || wl_display_roundtrip(display_) < 0) broken_ = true;
    return !broken_;
}

bool WaylandConnection::sync() {
    if (broken_) return false;
    wl_event_queue* queue = wl_display_create_queue(display_);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    bool done = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback* callback, uint32_t) {
            *static_cast<bool*>(data) = true;
            wl_callback_destroy(callback);
        }};
    wl_callback_add_listener(wl_display_sync(wrapper), &listener, &done);
    while (!done && !broken_)
        if (wl_display_dispatch_queue(display_, queue) < 0) broken_ = true;
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return !broken_;
}

void WaylandConnection::flush() {
    if (!broken_) wl_display_flush(display_);
}

void WaylandConnection::dispatchPending() {
    if (broken_) return;
    if (wl_display_dispatch_pending(display_) < 0) broken_ = true;
    wl_display_flush(display_);
}

void WaylandConnection::dispatchOnMainLoop() {
    if (notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        if (broken_) return;
        if (wl_display_prepare_read(display_) == 0) {
            if (wl_display_read_events(display_) < 0) broken_ = true;
        }
        dispatchPending();
    });
    // Events read during a roundtrip of someone else's wait, and requests made since the last
    // turn, are handled before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier_.get(),
                         [this] { dispatchPending(); });
}

}  // namespace waylanddesktop
