#pragma once
// Text colours that read on their background: the contrast of two colours as the web's
// accessibility guidelines measure it (relative luminance, 1:1 to 21:1), and a colour moved
// toward black on a light background or white on a dark one until its text reaches a ratio
// (4.5:1, the guidelines' least for body text). A colour that reads already stays as it is.
#include <QColor>

namespace quendra {

inline constexpr double readableContrast = 4.5;

double contrastRatio(const QColor& first, const QColor& second);
QColor readableOn(const QColor& text, const QColor& background, double ratio = readableContrast);

}  // namespace quendra
