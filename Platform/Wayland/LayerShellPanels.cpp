/*
 * Binds the compositor's globals once and hands them, in one Shared, to the panels made here.
 * open() refuses a compositor without the needed globals, then makes a roundtrip so the seat's
 * capabilities arrive before it returns. Those capabilities create or drop the pointer, whose
 * events carry the Shared as their data: an enter looks up the panel owning the surface, and later
 * motion, button and leave events go to that remembered panel.
 */
#include "Platform/Wayland/LayerShellPanels.hpp"

#include <linux/input-event-codes.h>

#include "Platform/Wayland/LayerShellPanel.hpp"
#include "Platform/Wayland/WaylandConnection.hpp"
#include "Platform/Wayland/LayerShellProtocol.hpp"

namespace waylanddesktop {
namespace {

using Shared = LayerShellPanels::Shared;

// Maps the kernel's button codes; a code outside these three becomes NoButton, which the button
// callback drops before it reaches a panel.
Qt::MouseButton qtButton(uint32_t button) {
    switch (button) {
        case BTN_LEFT: return Qt::LeftButton;
        case BTN_RIGHT: return Qt::RightButton;
        case BTN_MIDDLE: return Qt::MiddleButton;
        default: return Qt::NoButton;
    }
}

Shared& sharedOf(void* data) { return *static_cast<Shared*>(data); }

const wl_pointer_listener pointerListener = {
    [](void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        Shared& shared = sharedOf(data);
        // Set even when no panel owns the surface: null then stops the following events from
        // reaching the panel entered before.
        shared.pointerPanel = shared.panelOf(surface);
        // Coordinates come as 24.8 fixed point relative to the surface: 38400 is 38400 / 256 =
        // 150.0.
        if (shared.pointerPanel) shared.pointerPanel->pointerEntered(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, uint32_t, wl_surface*) {
        if (LayerShellPanel* panel = sharedOf(data).pointerPanel) panel->pointerLeft();
    },
    [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        if (LayerShellPanel* panel = sharedOf(data).pointerPanel)
            panel->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        const Qt::MouseButton which = qtButton(button);
        if (LayerShellPanel* panel = sharedOf(data).pointerPanel; panel && which != Qt::NoButton)
            panel->pointerButton(which, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},  // axis
    [](void*, wl_pointer*) {},                                 // frame
    [](void*, wl_pointer*, uint32_t) {},                       // axis source
    [](void*, wl_pointer*, uint32_t, uint32_t) {},             // axis stop
    [](void*, wl_pointer*, uint32_t, int32_t) {},              // axis discrete
    [](void*, wl_pointer*, uint32_t, int32_t) {},              // axis value120
};

const wl_seat_listener seatListener = {
    [](void* data, wl_seat*, uint32_t capabilities) { sharedOf(data).seatCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

}  // namespace

// The outputs are built from the member, since the parameter has already been moved from. The
// seat's listener keeps a raw pointer to this object, so it must stay at one address for as long
// as the seat exists.
Shared::Shared(std::shared_ptr<WaylandConnection> connected)
    : connection(std::move(connected)), outputs(*connection) {
    compositor = static_cast<wl_compositor*>(connection->bind(wl_compositor_interface, 4));
    subcompositor = static_cast<wl_subcompositor*>(connection->bind(wl_subcompositor_interface, 1));
    shm = static_cast<wl_shm*>(connection->bind(wl_shm_interface, 1));
    layerShell = static_cast<zwlr_layer_shell_v1*>(connection->bind(zwlr_layer_shell_v1_interface, 4));
    seat = static_cast<wl_seat*>(connection->bind(wl_seat_interface, 5));
    if (seat) wl_seat_add_listener(seat, &seatListener, this);
}

Shared::~Shared() {
    if (pointer) wl_pointer_destroy(pointer);
    if (seat) wl_seat_destroy(seat);
    if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
    if (shm) wl_shm_destroy(shm);
    if (subcompositor) wl_subcompositor_destroy(subcompositor);
    if (compositor) wl_compositor_destroy(compositor);
    // Destroy requests are only queued, so they are flushed while the connection is still held.
    connection->flush();
}

LayerShellPanel* Shared::panelOf(wl_surface* surface) const {
    // An enter can carry null for a surface already destroyed on our side; it must not match a
    // panel whose surface() is null.
    if (!surface) return nullptr;
    for (LayerShellPanel* panel : panels)
        if (panel->surface() == surface) return panel;
    return nullptr;
}

void Shared::seatCapabilities(uint32_t capabilities) {
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    // Capabilities can be announced repeatedly: the pointer is made only on the change from absent
    // to present, so a second announcement makes no second pointer.
    if (hasPointer && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, this);
    } else if (!hasPointer && pointer) {
        // Once the pointer is released no leave event follows, so the panel is told here first.
        if (pointerPanel) pointerPanel->pointerLeft();
        // Release also tells the compositor, but the request exists only from that version on;
        // destroy drops just our side.
        if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer);
        else wl_pointer_destroy(pointer);
        pointer = nullptr;
    }
}

std::shared_ptr<LayerShellPanels> LayerShellPanels::open(std::shared_ptr<WaylandConnection> connection) {
    if (!connection || !connection->global("zwlr_layer_shell_v1")) return nullptr;
    auto shared = std::make_shared<Shared>(std::move(connection));
    // A missing subcompositor or seat is no reason to refuse. On refusal the Shared's destructor
    // gives back whatever was bound.
    if (!shared->compositor || !shared->shm || !shared->layerShell) return nullptr;
    shared->connection->dispatchOnMainLoop();
    shared->connection->roundtrip();  // the seat's capabilities
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<LayerShellPanels>(new LayerShellPanels(std::move(shared)));
}

LayerShellPanels::LayerShellPanels(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
LayerShellPanels::~LayerShellPanels() = default;

std::shared_ptr<appkit::FloatingPanel> LayerShellPanels::makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                                           const appkit::Rect& frame) {
    return std::make_shared<LayerShellPanel>(shared_, style, frame);
}

std::optional<appkit::Point> LayerShellPanels::pointerLocation() const { return shared_->pointerLocation; }

}  // namespace waylanddesktop
