/*
 * Keeps one clamped level and paints it as a bar over a faint track. Setting a new level only
 * schedules a repaint; painting then derives the bar's width and colour from the stored value.
 */
#include "Sources/Quendra/CardWidgets/LevelMeter.hpp"

#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quendra {

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(10);
}

void LevelMeter::setLevel(float level) {
    // NaN becomes 0 here because std::clamp would pass it on, and it would then never equal the
    // stored level.
    const float clamped = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    if (clamped == level_) return;
    level_ = clamped;
    update();
}

QColor LevelMeter::fillColor() const {
    if (level_ >= voiceLevel) return OnboardingColors::green(*this);
    QColor quiet = OnboardingColors::secondaryLabel(*this);
    quiet.setAlphaF(quiet.alphaF() * 0.7f);
    return quiet;
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the 10-high track: a height of 30 insets it by 10 above and below.
    const QRectF track = QRectF(rect()).adjusted(0, (height() - 10) / 2.0, 0, -(height() - 10) / 2.0);
    QColor empty = OnboardingColors::secondaryLabel(*this);
    empty.setAlphaF(empty.alphaF() * 0.2f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(empty);
    painter.drawRoundedRect(track, 5, 5);
    // At level 0 the empty track is all that shows.
    if (level_ <= 0) return;
    QRectF filled = track;
    filled.setWidth(track.width() * level_);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(filled, 5, 5);
}

}  // namespace quendra
