/*
 * Sets a label up once, at construction: plain selectable text that wraps, in a smaller font and
 * the secondary colour.
 */
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"

#include <algorithm>

namespace quendra {

Caption::Caption(const std::string& text, QWidget* parent) : QLabel(QString::fromStdString(text), parent) {
    setObjectName("caption");
    setTextFormat(Qt::PlainText);  // shown as typed: a phrase holding "<" is no markup
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont small = font();
    // A 13 point font becomes 11, a 7 point one stops at 6. A font sized in pixels reports -1 and
    // also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    setFont(small);
    setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::secondaryLabel(*this)) + ";");
}

}  // namespace quendra
