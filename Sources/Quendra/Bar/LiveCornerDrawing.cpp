/*
 * Draws the right-hand corner of the bar: an optional word count, a speed number and its unit, or
 * plain text when there is no speed. setCountLabel notes the moment a number replaces the
 * calibrating mark, and landingProgress turns the time since then into a share from 0 to 1.
 * drawLiveCorner uses that share to fade the wave out while the number fades in and the unit
 * brightens. Rectangles are in bar coordinates, with y running up, and are flipped for the painter
 * at the moment of drawing.
 */
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

using namespace BarPainting;
using Speed = YourSpeed::LiveCorner::Speed;

constexpr double kRightInset = 14;
constexpr double kSmallestSlot = 24;
constexpr double kLandingSeconds = 0.35;
constexpr double kReducedMotionLandingSeconds = 0.2;
constexpr double kUnitRestingAlpha = 0.62;
constexpr double kWaveAlpha = 0.62;
constexpr double kWordsGap = 3.5;
constexpr double kDashCycleSeconds = 0.6;

bool isCalibrating(const YourSpeed::LiveCorner& corner) {
    return corner.speed && corner.speed->kind == Speed::Kind::calibrating;
}

bool hasNumber(const YourSpeed::LiveCorner& corner) {
    return corner.speed && corner.speed->kind == Speed::Kind::number;
}

}  // namespace

void OverlayView::setCountLabel(std::optional<YourSpeed::LiveCorner> corner) {
    // Must run before countLabel_ is overwritten, as it compares the old corner with the new.
    // Going from number to number leaves landedAt alone.
    if (countLabel_ && corner && isCalibrating(*countLabel_) && hasNumber(*corner)) landedAt = clock_.now();
    countLabel_ = std::move(corner);
}

double OverlayView::landingProgress(const YourSpeed::LiveCorner& corner) const {
    if (!corner.speed) return 1;
    if (corner.speed->kind == Speed::Kind::calibrating) return 0;
    // A corner that began with a number has no landing to play, so it is shown complete at once.
    if (!landedAt) return 1;
    double e = secondsSince(*landedAt) / (reduceMotion ? kReducedMotionLandingSeconds : kLandingSeconds);
    e = std::clamp(e, 0.0, 1.0);
    // Eases in and out: a tenth of the time gives 0.028, half of it gives 0.5. Reduced motion runs
    // straight.
    return reduceMotion ? e : e * e * (3 - 2 * e);
}

StyledText OverlayView::cornerText(const std::string& text, double alpha) {
    return {{{text, {{11.5, BarFont::Weight::semibold}, BarColors::warmWhite.withAlpha(alpha), 0, std::nullopt}}}};
}

appkit::Rect OverlayView::drawCornerText(QPainter* painter, const StyledText& text, double centerY) const {
    double width = std::ceil(lineWidth(painter, text)), height = lineHeight(painter, text);
    appkit::Rect rect{{size.width - kRightInset - width, centerY - height / 2}, {width, height}};
    if (canDraw(painter)) drawLine(painter, text, rect.minX(), size.height - rect.maxY());
    return rect;
}

appkit::Rect OverlayView::drawLiveCorner(QPainter* painter, const YourSpeed::LiveCorner& corner, double centerY) const {
    if (!corner.speed) return drawCornerText(painter, cornerText(corner.text(), 1), centerY);
    const bool drawing = canDraw(painter);
    const double p = landingProgress(corner);

    // The unit is visible from the start and brightens from 0.62 to 1; halfway it is at 0.81.
    StyledText unit = cornerText(YourSpeed::speedUnitText(corner.unit), kUnitRestingAlpha + (1 - kUnitRestingAlpha) * p);
    const double unitHeight = lineHeight(painter, unit);
    const double x0 = size.width - kRightInset - std::ceil(lineWidth(painter, unit));
    const double y = centerY - unitHeight / 2;
    const double top = size.height - (y + unitHeight);  // the painter's space runs top-down
    if (drawing) drawLine(painter, unit, x0, top);

    // Room for three digits is kept from the start, so the words to the left stay put when the
    // number goes from 7 to 888; a number wider than the slot pushes them left.
    double slot = std::max(kSmallestSlot, std::ceil(lineWidth(painter, cornerText("888", 1))));
    std::optional<StyledText> number;
    double numberWidth = 0;
    if (hasNumber(corner)) {
        number = cornerText(std::to_string(corner.speed->perMinute), p);
        numberWidth = lineWidth(painter, *number);
        slot = std::max(slot, std::ceil(numberWidth));
    }
    if (p < 1) drawSquiggle(painter, x0, centerY, (1 - p) * kWaveAlpha);
    // The number ends where the unit begins, so a short one leaves its spare room on the left.
    if (number && p > 0 && drawing) drawLine(painter, *number, x0 - numberWidth, top);

    double left = x0 - slot;
    if (corner.words) {
        StyledText words = cornerText(*corner.words + " ·", 1);
        left -= std::ceil(lineWidth(painter, words)) + kWordsGap;
        if (drawing) drawLine(painter, words, left, top);
    }
    return {{left, y}, {size.width - kRightInset - left, unitHeight}};
}

void OverlayView::drawSquiggle(QPainter* painter, double rightEdge, double centerY, double alpha) const {
    if (!canDraw(painter)) return;
    const double x0 = rightEdge - 24, k = 10.0 / 3;
    // The path in bar coordinates, turned top-down for the painter.
    auto at = [&](double x, double y) { return QPointF(x, size.height - y); };
    const double cy = centerY;
    // Control points 10/3 off the line make each bend peak at three quarters of that, 2.5 points.
    QPainterPath wave(at(x0 + 1, cy));
    wave.cubicTo(at(x0 + 3, cy + k), at(x0 + 5, cy + k), at(x0 + 7, cy));
    wave.cubicTo(at(x0 + 9, cy - k), at(x0 + 11, cy - k), at(x0 + 13, cy));
    wave.cubicTo(at(x0 + 15, cy + k), at(x0 + 17, cy + k), at(x0 + 19, cy));
    wave.cubicTo(at(x0 + 21, cy - k), at(x0 + 67.0 / 3, cy - k), at(x0 + 23, cy));

    const double lineWidthPoints = 1.8;
    QPen pen(qColor(BarColors::warmWhite.withAlpha(alpha)), lineWidthPoints);
    pen.setCapStyle(Qt::RoundCap);
    // Qt gives dash lengths in line widths; the pattern is 6 on, 4 off, in points.
    pen.setDashPattern({6 / lineWidthPoints, 4 / lineWidthPoints});
    double phase = 0;
    if (!reduceMotion) {
        double seconds = std::chrono::duration<double>(clock_.now().time_since_epoch()).count();
        // Falls from 10 towards 0 in each 0.6 s: 0.15 s in, it is 7.5. The jump back to 10 does
        // not show, because the dash pattern repeats every 10 points.
        phase = (1 - std::fmod(seconds, kDashCycleSeconds) / kDashCycleSeconds) * 10;
    }
    pen.setDashOffset(phase / lineWidthPoints);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(wave);
    painter->restore();
}

}  // namespace quendra
