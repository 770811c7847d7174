#include "Sources/Quendra/Basics/ReadableColor.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

double channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// The colour as it shows over the background when it is partly transparent.
QColor over(const QColor& color, const QColor& background) {
    const QColor top = color.toRgb(), bottom = background.toRgb();
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

QColor mixed(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

}  // namespace

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = luminance(over(first, second)), b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& background, double ratio) {
    const QColor shown = over(text, background);
    if (contrastRatio(shown, background) >= ratio) return text;
    const QColor end = luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // The least move toward the end that reaches the ratio, by halving (the ratio grows with it),
    // checked as the colour is written out: eight bits a channel.
    auto reaches = [&](double share) {
        const QColor written(mixed(shown, end, share).name());
        return contrastRatio(written, background) >= ratio;
    };
    double low = 0, high = 1;
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        (reaches(middle) ? high : low) = middle;
    }
    return QColor(mixed(shown, end, high).name());
}

}  // namespace quendra
