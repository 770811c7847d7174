#pragma once
// One floating panel as a layer-shell surface (a child shown with its parent: a subsurface of
// the parent's surface, so it is above it on every compositor, whatever order a compositor
// stacks one layer's surfaces in), and what the panels of one connection share (the
// globals, the outputs, the seat's pointer routed to the panel under it). Private to this folder:
// it names libwayland's and Qt's types.
#include <wayland-client.h>

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/AppKit/Panels.hpp"
#include "Platform/Qt/PanelContent.hpp"
#include "Platform/Qt/PanelFamily.hpp"
#include "Platform/Qt/PointerDelivery.hpp"
#include "Platform/Wayland/LayerShellPanels.hpp"
#include "Platform/Wayland/ShmBuffer.hpp"
#include "Platform/Wayland/WaylandOutputs.hpp"

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace waylanddesktop {

class LayerShellPanel;

struct LayerShellPanels::Shared {
    explicit Shared(std::shared_ptr<WaylandConnection> connection);
    ~Shared();

    std::shared_ptr<WaylandConnection> connection;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;  // our own binding, to hear its capabilities
    wl_pointer* pointer = nullptr;
    WaylandOutputs outputs;
    std::vector<LayerShellPanel*> panels;
    LayerShellPanel* pointerPanel = nullptr;  // the panel the pointer is over
    std::optional<appkit::Point> pointerLocation;

    LayerShellPanel* panelOf(wl_surface* surface) const;
    void seatCapabilities(uint32_t capabilities);
};

// Calls `changed` when the watched window has something new to paint or a new size.
class RepaintWatcher final : public QObject {
public:
    explicit RepaintWatcher(std::function<void()> changed) : changed_(std::move(changed)) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> changed_;
};

class LayerShellPanel final : public appkit::FloatingPanel {
public:
    LayerShellPanel(std::shared_ptr<LayerShellPanels::Shared> shared, const appkit::FloatingPanelStyle& style,
                    const appkit::Rect& frame);
    ~LayerShellPanel() override;

    void setFrame(const appkit::Rect& frame) override;
    appkit::Rect frame() const override { return frame_; }
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return shown_; }
    void setIgnoresMouseEvents(bool ignores) override;
    bool ignoresMouseEvents() const override { return ignores_; }
    void setAlphaValue(double alpha) override;
    double alphaValue() const override { return alpha_; }
    void setContent(QWidget* content) override;
    void addChild(appkit::FloatingPanel& child) override;
    void removeChild(appkit::FloatingPanel& child) override;
    bool hasParent() const override { return family_.hasParent(); }
    void setFrameObserver(std::function<void()> observer) override { frameObserver_ = std::move(observer); }

    wl_surface* surface() const { return surface_; }
    // The pointer at (x, y) of the surface: where that is on the screens, and Qt's events.
    void pointerEntered(double x, double y);
    void pointerMoved(double x, double y);
    void pointerButton(Qt::MouseButton button, bool pressed);
    void pointerLeft();

private:
    struct Placed {
        size_t output = 0;
        wl_output* handle = nullptr;
        OutputPlacement placement;
        std::vector<OutputArea> areas;
        size_t mainOutput = 0;
    };
    std::optional<Placed> place() const;
    void map();
    void unmap();
    void applyPlacement();
    void positionInParent(LayerShellPanel& parent);
    void mapAgain();
    void applyInputRegion();
    void scheduleDraw();
    void draw();
    void configured(uint32_t serial, uint32_t width, uint32_t height);
    void closed();
    QPointF qtGlobal(double x, double y) const;
    void locatePointer(double x, double y);

    std::shared_ptr<LayerShellPanels::Shared> shared_;
    appkit::Rect frame_;
    bool shown_ = false;
    bool ignores_ = false;
    double alpha_ = 1;
    std::function<void()> frameObserver_;
    QWidget host_;  // the content's window, never shown on screen
    qtdesktop::PanelContent content_{host_};
    qtdesktop::PointerDelivery pointer_{host_};
    RepaintWatcher watcher_{[this] { scheduleDraw(); }};
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;  // a child is its shown parent's subsurface
    std::optional<Placed> placed_;
    bool configured_ = false;
    bool drawScheduled_ = false;
    bool drawWhenReleased_ = false;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    QPointF pointerAt_;
    qtdesktop::PanelFamily<LayerShellPanel> family_{*this};
};

}  // namespace waylanddesktop
