/*
 * Draws a level as a rounded bar over a faint track, repainting when the clamped level changes.
 */
#include "Sources/Quendra/Onboarding/LevelMeter.hpp"

#include "Sources/Quendra/Onboarding/OnboardingColors.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quendra {

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(8);
}

void LevelMeter::setLevel(float level) {
    // NaN is caught first because `std::clamp` would pass it through, and it would never equal
    // `level_`.
    const float clamped = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    if (clamped == level_) return;
    level_ = clamped;
    update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres a band 8 high: at height 20, 6 come off above and below.
    const QRectF track = QRectF(rect()).adjusted(0, (height() - 8) / 2.0, 0, -(height() - 8) / 2.0);
    QColor empty = palette().color(QPalette::WindowText);
    empty.setAlpha(30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(empty);
    painter.drawRoundedRect(track, 4, 4);
    if (level_ <= 0) return;
    QRectF filled = track;
    // At least as wide as high, so a tiny level is still a full dot.
    filled.setWidth(std::max(track.height(), track.width() * level_));
    painter.setBrush(level_ > 0.85f ? OnboardingColors::warning(*this) : OnboardingColors::green(*this));
    painter.drawRoundedRect(filled, 4, 4);
}

}  // namespace quendra
