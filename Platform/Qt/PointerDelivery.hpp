#pragma once
// Pointer events from outside Qt (a layer-shell surface's pointer, which Qt never sees) delivered
// to a tree of widgets as Qt delivers its own: Enter and Leave as the pointer crosses widgets
// (ancestors included), a press to the widget under the pointer, and moves and releases to that
// widget until every button is up; an event a widget ignores goes on to its parents (Qt's
// notify). Positions are in the root's coordinates, global ones in Qt's screen coordinates.
#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace qtdesktop {

class PointerDelivery {
public:
    explicit PointerDelivery(QWidget& root) : root_(root) {}

    void enter(QPointF position, QPointF global);
    void move(QPointF position, QPointF global);
    void button(Qt::MouseButton button, bool pressed, QPointF position, QPointF global);
    void leave();

private:
    QWidget* widgetAt(QPointF position) const;
    void hover(QWidget* widget, QPointF position, QPointF global);
    void send(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPointF position, QPointF global);

    QWidget& root_;
    QPointer<QWidget> hovered_;
    QPointer<QWidget> grabbed_;
    Qt::MouseButtons buttons_;
};

}  // namespace qtdesktop
