/*
 * Connects to a compositor as a client of its own and feeds it pointer input through the wlroots
 * virtual-pointer protocol. The constructor gathers the seat and the manager from the registry and
 * creates the device from them. Each move or button change then sends one event, ends it with a
 * frame and makes a round trip, so the compositor has handled it on return. The timestamps come
 * from one counter in Impl.
 */
#include "Platform/Wayland/testing/VirtualPointer.hpp"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace waylanddesktop::testing {

struct VirtualPointer::Impl {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    uint32_t time = 0;

    // Needs a pointer, so made() must hold first. The counter grows by 10 per event: a move, press
    // and release on a new object are stamped 10, 20 and 30.
    void button(uint32_t state) {
        zwlr_virtual_pointer_v1_button(pointer, time += 10, BTN_LEFT, state);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
};

namespace {

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* impl = static_cast<VirtualPointer::Impl*>(data);
    // With several seats the first one announced is kept.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !impl->seat)
        impl->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        impl->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void removed(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {announced, removed};

}  // namespace

VirtualPointer::VirtualPointer(const std::string& display) : impl_(std::make_unique<Impl>()) {
    impl_->display = wl_display_connect(display.c_str());
    if (!impl_->display) return;
    wl_registry* registry = wl_display_get_registry(impl_->display);
    wl_registry_add_listener(registry, &registryListener, impl_.get());
    // This round trip runs announced() for the globals, so the manager is known before the test
    // below.
    wl_display_roundtrip(impl_->display);
    if (impl_->manager)
        impl_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(impl_->manager, impl_->seat);
    wl_display_roundtrip(impl_->display);
    wl_registry_destroy(registry);
}

VirtualPointer::~VirtualPointer() {
    if (!impl_->display) return;
    // The device goes before the manager and seat it was made from, and the round trip delivers
    // these requests before the connection closes.
    if (impl_->pointer) zwlr_virtual_pointer_v1_destroy(impl_->pointer);
    if (impl_->manager) zwlr_virtual_pointer_manager_v1_destroy(impl_->manager);
    if (impl_->seat) wl_seat_destroy(impl_->seat);
    wl_display_roundtrip(impl_->display);
    wl_display_disconnect(impl_->display);
}

bool VirtualPointer::made() const { return impl_->pointer != nullptr; }

void VirtualPointer::moveTo(int x, int y, int width, int height) {
    // The position is a fraction of the extent: (50, 25) of 100 × 50 is the middle.
    zwlr_virtual_pointer_v1_motion_absolute(impl_->pointer, impl_->time += 10, uint32_t(x), uint32_t(y),
                                            uint32_t(width), uint32_t(height));
    zwlr_virtual_pointer_v1_frame(impl_->pointer);
    wl_display_roundtrip(impl_->display);
}

void VirtualPointer::press() { impl_->button(WL_POINTER_BUTTON_STATE_PRESSED); }
void VirtualPointer::release() { impl_->button(WL_POINTER_BUTTON_STATE_RELEASED); }

}  // namespace waylanddesktop::testing
