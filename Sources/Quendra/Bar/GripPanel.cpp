/*
 * Turns raw mouse events on a small panel into hover, press, drag and release. GripView keeps the
 * pressed and hovering state, sets the cursor from both and passes each step on to the callbacks
 * of the GripPanel that owns it. The panel clears the view's owner before it goes, so a late event
 * changes only the view.
 */
#include "Sources/Quendra/Bar/GripPanel.hpp"

#include "Platform/AppKit/Panels.hpp"

#include <QMouseEvent>
#include <QPainter>

namespace quendra {

GripView::GripView(GripPanel* owner) : owner_(owner) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void GripView::enter() {
    hovering_ = true;
    setCursor(Qt::OpenHandCursor);
    if (owner_) owner_->onHover(true);
}

void GripView::leave() {
    hovering_ = false;
    if (!pressed_) setCursor(Qt::ArrowCursor);  // a drag that left the grip keeps the closed hand
    if (owner_) owner_->onHover(false);
}

void GripView::press() {
    pressed_ = true;
    setCursor(Qt::ClosedHandCursor);
    if (owner_) owner_->onDown();
}

void GripView::dragged() {
    if (owner_) owner_->onDrag();
}

void GripView::release() {
    pressed_ = false;
    // The pointer may have left during the drag: press, leave, release ends with the arrow.
    setCursor(hovering_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (owner_) owner_->onUp();
}

void GripView::paintEvent(QPaintEvent*) {
    // Nearly clear: the bar draws the handle underneath.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.01));
}

void GripView::enterEvent(QEnterEvent*) { enter(); }
void GripView::leaveEvent(QEvent*) { leave(); }

void GripView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press();
}

void GripView::mouseMoveEvent(QMouseEvent*) {
    // Mouse tracking sends moves with no button down too; those are no drag.
    if (pressed_) dragged();
}

void GripView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_) release();
}

GripPanel::GripPanel(appkit::Panels& panels) : view_(std::make_unique<GripView>(this)) {
    appkit::FloatingPanelStyle style;
    style.ignoresMouseEvents = false;
    panel_ = panels.makeFloatingPanel(style, {{0, 0}, {20, 24}});
    panel_->setContent(view_.get());
}

GripPanel::~GripPanel() {
    view_->ownerGone();
    // The panel is shared and may outlive this object, so it must let go of the view before view_
    // deletes it.
    panel_->setContent(nullptr);
}

}  // namespace quendra
