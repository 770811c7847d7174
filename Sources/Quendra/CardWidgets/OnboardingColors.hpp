#pragma once
// The colours of the setup and settings pages' shared widgets, one shade for a light and one for a
// dark window background, picked from the widget's palette when it is drawn.
#include <QColor>
#include <QWidget>

namespace quendra::OnboardingColors {

// A window whose background is darker than mid-grey shows the dark shades.
bool isDark(const QWidget& widget);

QColor green(const QWidget& widget);
// The onboarding's warning colour: an amber that stays readable on both backgrounds.
QColor warning(const QWidget& widget);
QColor orange(const QWidget& widget);
// The two tone colours of warnings and problem boxes: warnColor for `Warning` and a warn
// `Problem`, badColor for a bad `Problem`.
QColor warnColor(const QWidget& widget);
QColor badColor(const QWidget& widget);
QColor red(const QWidget& widget);
// The "secondary label" colour: the text colour at about half strength.
QColor secondaryLabel(const QWidget& widget);
QColor tertiaryLabel(const QWidget& widget);

// "#rrggbb" or "rgba(r, g, b, a)" for style sheets.
QString styleColor(const QColor& color);

}  // namespace quendra::OnboardingColors
