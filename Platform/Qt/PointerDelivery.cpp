/*
 * Turns raw pointer positions into Qt events, sent synchronously, from three pieces of state: the
 * hovered widget, the grabbed widget and the buttons held. While a widget is grabbed, moves go to
 * it alone and hover stays as it was; hover is worked out again once the last button is up. Both
 * widgets are held as QPointer, so a deleted one reads as null.
 */
#include "Platform/Qt/PointerDelivery.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <algorithm>
#include <vector>

namespace qtdesktop {
namespace {

// The widget and its ancestors up to the root, innermost first.
std::vector<QWidget*> chain(QWidget* widget, const QWidget& root) {
    std::vector<QWidget*> widgets;
    // Stops after the root, leaving out the root's own parents. A null widget gives an empty
    // chain, and hover() then enters from the root down.
    for (; widget; widget = widget == &root ? nullptr : widget->parentWidget()) widgets.push_back(widget);
    return widgets;
}

bool contains(const std::vector<QWidget*>& widgets, QWidget* widget) {
    return std::find(widgets.begin(), widgets.end(), widget) != widgets.end();
}

}  // namespace

QWidget* PointerDelivery::widgetAt(QPointF position) const {
    QWidget* child = root_.childAt(position.toPoint());
    return child ? child : &root_;
}

void PointerDelivery::hover(QWidget* widget, QPointF position, QPointF global) {
    if (widget == hovered_) return;
    // Only the differences get events: going from a button to a sibling label sends Leave to the
    // button and Enter to the label, while their shared parent gets neither.
    const std::vector<QWidget*> left = chain(hovered_, root_), entered = chain(widget, root_);
    for (QWidget* old : left)
        if (!contains(entered, old)) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(old, &leave);
        }
    // Walked backwards, so a parent gets Enter before its child.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        if (!contains(left, *it)) {
            QEnterEvent enter((*it)->mapFrom(&root_, position), position, global);
            QApplication::sendEvent(*it, &enter);
        }
    hovered_ = widget;
}

void PointerDelivery::send(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPointF position,
                           QPointF global) {
    QMouseEvent event(type, target->mapFrom(&root_, position), position, global, button, buttons_,
                      QApplication::keyboardModifiers());
    QApplication::sendEvent(target, &event);
}

void PointerDelivery::enter(QPointF position, QPointF global) { hover(widgetAt(position), position, global); }

void PointerDelivery::move(QPointF position, QPointF global) {
    if (grabbed_) {
        send(grabbed_, QEvent::MouseMove, Qt::NoButton, position, global);
        return;
    }
    QWidget* under = widgetAt(position);
    hover(under, position, global);
    // As in Qt, moves without a button go just to widgets that ask for mouse tracking.
    if (under->hasMouseTracking()) send(under, QEvent::MouseMove, Qt::NoButton, position, global);
}

void PointerDelivery::button(Qt::MouseButton button, bool pressed, QPointF position, QPointF global) {
    if (pressed) {
        if (!grabbed_) {
            hover(widgetAt(position), position, global);
            // Later presses join this grab: a right press during a left drag goes to the same
            // widget.
            grabbed_ = hovered_;
        }
        buttons_ |= button;
        if (grabbed_) send(grabbed_, QEvent::MouseButtonPress, button, position, global);
        return;
    }
    if (!(buttons_ & button)) return;  // pressed before the pointer came in
    buttons_ &= ~button;
    // Kept aside because the grab ends before the handler runs, and guarded because the handler
    // may delete the widget. With left and right held, releasing right leaves the grab in place.
    QPointer<QWidget> target = grabbed_;
    if (!buttons_) grabbed_ = nullptr;
    if (target) send(target, QEvent::MouseButtonRelease, button, position, global);
    if (!grabbed_ && target) hover(widgetAt(position), position, global);
}

void PointerDelivery::leave() {
    // The compositor keeps a pressed pointer on the surface: a leave means no release will come.
    grabbed_ = nullptr;
    buttons_ = Qt::NoButton;
    const std::vector<QWidget*> left = chain(hovered_, root_);
    for (QWidget* old : left) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(old, &leave);
    }
    hovered_ = nullptr;
}

}  // namespace qtdesktop
