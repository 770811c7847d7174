/*
 * Fixes the marker's size policy and hides it at once, keeping the given feature.
 */
#include "Sources/Quendra/VoiceCommands/DevPill.hpp"

namespace quendra {

DevPill::DevPill(std::optional<DevFeature> feature, QWidget* parent) : QWidget(parent), feature_(feature) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QWidget::setVisible(false);
}

}  // namespace quendra
