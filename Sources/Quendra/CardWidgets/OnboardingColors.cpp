/*
 * Picks colours from a widget's current palette, so nothing is stored and a palette change shows
 * at the next call. Fixed hues choose between two shades by the window's lightness, while label
 * colours are the window text colour with its alpha replaced.
 */
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"

#include <QPalette>

namespace quendra::OnboardingColors {

// Lightness runs from 0 to 255, and exactly 128 counts as light.
bool isDark(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

namespace {
QColor shade(const QWidget& widget, QColor light, QColor dark) { return isDark(widget) ? dark : light; }
QColor faded(const QWidget& widget, int alpha) {
    QColor text = widget.palette().color(QPalette::WindowText);
    text.setAlpha(alpha);
    return text;
}
}  // namespace

QColor green(const QWidget& widget) { return shade(widget, QColor(40, 167, 69), QColor(48, 209, 88)); }
QColor warning(const QWidget& widget) { return shade(widget, QColor(178, 106, 0), QColor(255, 179, 64)); }
QColor orange(const QWidget& widget) { return shade(widget, QColor(255, 149, 0), QColor(255, 159, 10)); }
QColor warnColor(const QWidget& widget) {
    return shade(widget, QColor::fromRgbF(0.54f, 0.26f, 0.0f), QColor::fromRgbF(1.0f, 0.77f, 0.54f));
}
QColor badColor(const QWidget& widget) {
    return shade(widget, QColor::fromRgbF(0.7f, 0.15f, 0.12f), QColor::fromRgbF(1.0f, 0.67f, 0.64f));
}
QColor red(const QWidget& widget) { return shade(widget, QColor(255, 59, 48), QColor(255, 69, 58)); }
// 140 of 255 is about 55 % opacity; the tertiary 77 is about 30 %.
QColor secondaryLabel(const QWidget& widget) { return faded(widget, 140); }
QColor tertiaryLabel(const QWidget& widget) { return faded(widget, 77); }

// Alpha is written as 0 to 255, also for opaque colours: the light green gives "rgba(40, 167, 69,
// 255)".
QString styleColor(const QColor& color) {
    return QString("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

}  // namespace quendra::OnboardingColors
