/*
 * Paints a rounded card in the palette's text colour at low opacity, so it follows the theme.
 */
#include "Sources/Quendra/Onboarding/Card.hpp"

#include <QPainter>
#include <QPalette>

namespace quendra {

Card::Card(QWidget* parent) : QFrame(parent) { setObjectName("card"); }

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlpha(14);
    QColor edge = fill;
    edge.setAlpha(30);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // Inset by half the pen's width, so the outline isn't cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace quendra
