#include "Sources/Quendra/CardWidgets/Card.hpp"

#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"

#include <QPainter>
#include <QPalette>

namespace quendra {

Card::Card(QWidget* parent) : QFrame(parent) { setObjectName("card"); }

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The text background, outlined in the secondary colour at a quarter strength.
    const QColor fill = palette().color(QPalette::Base);
    QColor edge = OnboardingColors::secondaryLabel(*this);
    edge.setAlphaF(edge.alphaF() * 0.25f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace quendra
