/*
 * Builds labels by changing size and weight on a copy of the label's own font, so its family stays
 * as the widget had it.
 */
#include "Sources/Quendra/Speed/SpeedPaneParts.hpp"

#include <QLabel>

namespace quendra::SpeedPaneParts {

QLabel* label(const std::string& text, double points, QFont::Weight weight, QWidget* parent, bool secondary) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    // A palette role rather than a fixed colour, so the text follows palette changes.
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* caption(const std::string& text, QWidget* parent) {
    auto* caption = label(text, 12, QFont::Normal, parent, true);
    caption->setObjectName("caption");
    caption->setWordWrap(true);
    return caption;
}

}  // namespace quendra::SpeedPaneParts
