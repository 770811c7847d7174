#include "Platform/Wayland/LayerShellPanel.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "Platform/Wayland/WaylandConnection.hpp"
#include "Platform/Wayland/LayerShellProtocol.hpp"

namespace waylanddesktop {
namespace {

std::string primaryScreenName() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->name().toStdString() : std::string();
}

}  // namespace

bool RepaintWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Resize) changed_();
    return QObject::eventFilter(watched, event);
}

LayerShellPanel::LayerShellPanel(std::shared_ptr<LayerShellPanels::Shared> shared,
                                 const appkit::FloatingPanelStyle& style, const appkit::Rect& frame)
    : shared_(std::move(shared)), frame_(frame), ignores_(style.ignoresMouseEvents) {
    host_.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    host_.setAttribute(Qt::WA_DontShowOnScreen);
    host_.resize(std::max(1, int(frame.size.width + 0.5)), std::max(1, int(frame.size.height + 0.5)));
    host_.installEventFilter(&watcher_);
    shared_->panels.push_back(this);
}

LayerShellPanel::~LayerShellPanel() {
    if (shared_->pointerPanel == this) {
        shared_->pointerPanel = nullptr;
        shared_->pointerLocation.reset();
    }
    std::erase(shared_->panels, this);
    host_.removeEventFilter(&watcher_);
    std::vector<LayerShellPanel*> children;
    family_.forEachChild([&](LayerShellPanel& child) { children.push_back(&child); });
    for (LayerShellPanel* child : children) {
        family_.release(child->family_);
        child->mapAgain();  // on its own again
    }
    unmap();
    shared_->connection->flush();
}

std::optional<LayerShellPanel::Placed> LayerShellPanel::place() const {
    shared_->outputs.refresh();
    Placed placed;
    placed.areas = shared_->outputs.areas();
    placed.mainOutput = mainOutputIndex(placed.areas, primaryScreenName());
    const auto placement = placeFrame(frame_, placed.areas, placed.mainOutput);
    if (!placement) return std::nullopt;
    placed.output = placement->output;
    placed.handle = shared_->outputs.output(placement->output);
    placed.placement = *placement;
    return placed;
}

void LayerShellPanel::setFrame(const appkit::Rect& frame) {
    if (frame == frame_) return;
    frame_ = frame;
    host_.resize(std::max(1, int(frame.size.width + 0.5)), std::max(1, int(frame.size.height + 0.5)));
    if (subsurface_) {
        placed_ = place();
        if (LayerShellPanel* parent = family_.parent(); parent && placed_) positionInParent(*parent);
    } else if (layerSurface_) {
        auto placed = place();
        if (!placed || !placed_ || placed->handle != placed_->handle) {
            unmap();  // a surface stays on its output: another output needs a new one
            map();
        } else {
            placed_ = placed;
            applyPlacement();
            wl_surface_commit(surface_);
            shared_->connection->flush();
        }
    }
    if (frameObserver_) frameObserver_();
}

void LayerShellPanel::orderFront() {
    if (shown_) return;
    shown_ = true;
    host_.show();  // for Qt a visible window (it paints and lays out); never on screen
    map();
}

void LayerShellPanel::orderOut() {
    if (!shown_) return;
    shown_ = false;
    if (shared_->pointerPanel == this) pointerLeft();
    unmap();
    host_.hide();
    shared_->connection->flush();
}

void LayerShellPanel::mapAgain() {
    if (!surface_) return;
    unmap();
    map();
}

void LayerShellPanel::positionInParent(LayerShellPanel& parent) {
    const QPointF offset = qtGlobal(0, 0) - parent.qtGlobal(0, 0);
    wl_subsurface_set_position(subsurface_, int(offset.x()), int(offset.y()));
    wl_surface_commit(parent.surface_);  // a subsurface's position comes with its parent's commit
    shared_->connection->flush();
}

void LayerShellPanel::map() {
    if (surface_ || !shown_) return;
    placed_ = place();
    if (!placed_) return;  // no output to show it on
    LayerShellPanel* parent = family_.parent();
    if (parent && parent->layerSurface_ && shared_->subcompositor) {
        surface_ = wl_compositor_create_surface(shared_->compositor);
        subsurface_ = wl_subcompositor_get_subsurface(shared_->subcompositor, surface_, parent->surface_);
        wl_subsurface_set_desync(subsurface_);
        applyInputRegion();
        configured_ = true;  // a subsurface takes the size of its buffer
        draw();
        positionInParent(*parent);
        return;
    }
    static const zwlr_layer_surface_v1_listener listener = {
        [](void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height) {
            static_cast<LayerShellPanel*>(data)->configured(serial, width, height);
        },
        [](void* data, zwlr_layer_surface_v1*) { static_cast<LayerShellPanel*>(data)->closed(); },
    };
    surface_ = wl_compositor_create_surface(shared_->compositor);
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(shared_->layerShell, surface_, placed_->handle,
                                                          ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quendra-bar");
    zwlr_layer_surface_v1_add_listener(layerSurface_, &listener, this);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    zwlr_layer_surface_v1_set_anchor(layerSurface_,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, -1);
    applyPlacement();
    applyInputRegion();
    configured_ = false;
    wl_surface_commit(surface_);  // the first commit, without a buffer, asks for the configure
    shared_->connection->flush();
    family_.forEachChild([](LayerShellPanel& child) {  // above it, as its subsurfaces
        child.unmap();
        child.map();
    });
}

void LayerShellPanel::unmap() {
    family_.forEachChild([](LayerShellPanel& child) {
        if (child.subsurface_) child.unmap();  // shown again when this one is
    });
    if (subsurface_) wl_subsurface_destroy(subsurface_);
    subsurface_ = nullptr;
    if (layerSurface_) zwlr_layer_surface_v1_destroy(layerSurface_);
    if (surface_) wl_surface_destroy(surface_);
    layerSurface_ = nullptr;
    surface_ = nullptr;
    configured_ = false;
    drawWhenReleased_ = false;
    buffers_.clear();  // the compositor keeps its copy of what it shows until the surface goes
}

void LayerShellPanel::applyPlacement() {
    const OutputPlacement& at = placed_->placement;
    zwlr_layer_surface_v1_set_size(layerSurface_, uint32_t(std::max(1, at.width)), uint32_t(std::max(1, at.height)));
    zwlr_layer_surface_v1_set_margin(layerSurface_, at.top, 0, 0, at.left);
}

void LayerShellPanel::applyInputRegion() {
    if (!surface_) return;
    if (!ignores_) {
        wl_surface_set_input_region(surface_, nullptr);  // the whole surface
        return;
    }
    wl_region* none = wl_compositor_create_region(shared_->compositor);
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
}

void LayerShellPanel::setIgnoresMouseEvents(bool ignores) {
    ignores_ = ignores;
    if (!surface_) return;
    applyInputRegion();
    wl_surface_commit(surface_);
    shared_->connection->flush();
}

void LayerShellPanel::setAlphaValue(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    scheduleDraw();
}

void LayerShellPanel::setContent(QWidget* content) {
    content_.set(content);
    scheduleDraw();
}

void LayerShellPanel::addChild(appkit::FloatingPanel& child) {
    auto& layerChild = static_cast<LayerShellPanel&>(child);
    if (family_.adopt(layerChild.family_)) layerChild.mapAgain();
}

void LayerShellPanel::removeChild(appkit::FloatingPanel& child) {
    auto& layerChild = static_cast<LayerShellPanel&>(child);
    if (family_.release(layerChild.family_)) layerChild.mapAgain();
}

void LayerShellPanel::configured(uint32_t serial, uint32_t, uint32_t) {
    zwlr_layer_surface_v1_ack_configure(layerSurface_, serial);
    configured_ = true;
    draw();
}

void LayerShellPanel::closed() {
    // The compositor took the surface away (its output went): show it again where it can be.
    unmap();
    QTimer::singleShot(0, &host_, [this] { map(); });
}

void LayerShellPanel::scheduleDraw() {
    if (drawScheduled_) return;
    drawScheduled_ = true;
    QTimer::singleShot(0, &host_, [this] {
        drawScheduled_ = false;
        draw();
    });
}

void LayerShellPanel::draw() {
    if (!surface_ || !configured_) return;
    const int width = std::max(1, placed_->placement.width), height = std::max(1, placed_->placement.height);
    std::erase_if(buffers_, [&](const std::unique_ptr<ShmBuffer>& buffer) {
        return !buffer->busy() && (buffer->width() != width || buffer->height() != height);
    });
    auto free = std::find_if(buffers_.begin(), buffers_.end(),
                             [](const std::unique_ptr<ShmBuffer>& buffer) { return !buffer->busy(); });
    ShmBuffer* buffer = free == buffers_.end() ? nullptr : free->get();
    if (!buffer && buffers_.size() < 2) {
        auto made = ShmBuffer::make(shared_->shm, width, height, [this] {
            if (!drawWhenReleased_) return;
            drawWhenReleased_ = false;
            scheduleDraw();
        });
        if (!made) return;
        buffer = made.get();
        buffers_.push_back(std::move(made));
    }
    if (!buffer) {
        drawWhenReleased_ = true;  // both are the compositor's for now
        return;
    }
    // The content as Qt paints it in its own panel window, then laid on with the panel's alpha.
    QImage drawn(width, height, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    host_.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage target(buffer->pixels(), width, height, buffer->stride(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        painter.setOpacity(alpha_);
        painter.drawImage(0, 0, drawn);
    }
    buffer->attach(surface_);
    wl_surface_damage(surface_, 0, 0, width, height);
    wl_surface_commit(surface_);
    shared_->connection->flush();
}

QPointF LayerShellPanel::qtGlobal(double x, double y) const {
    if (!placed_) return {x, y};
    const OutputArea& area = placed_->areas.at(placed_->output);
    return {area.x + placed_->placement.left + x, area.y + placed_->placement.top + y};
}

void LayerShellPanel::locatePointer(double x, double y) {
    pointerAt_ = {x, y};
    if (placed_)
        shared_->pointerLocation = screenPoint(placed_->areas, placed_->output, placed_->mainOutput,
                                               placed_->placement.left + x, placed_->placement.top + y);
}

void LayerShellPanel::pointerEntered(double x, double y) {
    locatePointer(x, y);
    pointer_.enter(pointerAt_, qtGlobal(x, y));
}

void LayerShellPanel::pointerMoved(double x, double y) {
    locatePointer(x, y);
    pointer_.move(pointerAt_, qtGlobal(x, y));
}

void LayerShellPanel::pointerButton(Qt::MouseButton button, bool pressed) {
    pointer_.button(button, pressed, pointerAt_, qtGlobal(pointerAt_.x(), pointerAt_.y()));
}

void LayerShellPanel::pointerLeft() {
    pointer_.leave();
    shared_->pointerPanel = nullptr;
    shared_->pointerLocation.reset();
}

}  // namespace waylanddesktop
