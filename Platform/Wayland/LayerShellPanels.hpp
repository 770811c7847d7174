#pragma once
// Floating panels (the recording bar) as layer-shell surfaces of our own Wayland connection,
// where the compositor has zwlr_layer_shell_v1: on the overlay layer (above full-screen windows),
// never taking the keyboard, anchored at the top left of the output that holds the frame with
// the frame's offset as margins (other surfaces' exclusive zones ignored), so the bar sits where
// its frame says, which a Wayland compositor grants no ordinary window. The content is a Qt
// widget as in Qt's own panel windows, hosted in a window that is never shown on screen: what it
// paints (the same painting Qt's panel shows) is drawn into wl_shm buffers whenever it changes,
// with the panel's alpha. The pointer over a panel (enter, motion, buttons, leave) reaches the
// content's widgets as Qt's own events; while it is there, it is the panels' pointer location,
// which Qt does not see. An ignoring panel has an empty input region. Runs on the main loop,
// which is Qt's.
#include <memory>
#include <optional>

#include "Platform/Qt/QtPanels.hpp"

namespace waylanddesktop {

class WaylandConnection;

class LayerShellPanels final : public qtdesktop::FloatingPanelSource {
public:
    // Null when the compositor lacks layer-shell, a compositor global or shared memory.
    static std::shared_ptr<LayerShellPanels> open(std::shared_ptr<WaylandConnection> connection);
    ~LayerShellPanels() override;

    std::shared_ptr<appkit::FloatingPanel> makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                             const appkit::Rect& frame) override;
    std::optional<appkit::Point> pointerLocation() const override;

    struct Shared;  // what the panels share; it lives as long as the last of them

private:
    explicit LayerShellPanels(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

}  // namespace waylanddesktop
