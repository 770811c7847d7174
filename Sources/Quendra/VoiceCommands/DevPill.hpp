#pragma once
// The marker beside the name of a command that belongs to a developer feature. No developer
// feature is offered in this build, so the marker takes no room and shows nothing, whichever
// feature it is given; it keeps the feature so the card says which one it stands for.
#include "Sources/Quendra/Settings/DevFeature.hpp"

#include <QWidget>
#include <optional>

namespace quendra {

class DevPill final : public QWidget {
public:
    explicit DevPill(std::optional<DevFeature> feature, QWidget* parent = nullptr);

    const std::optional<DevFeature>& feature() const { return feature_; }
    QSize sizeHint() const override { return {0, 0}; }
    // Stays hidden, whoever shows it.
    void setVisible(bool) override { QWidget::setVisible(false); }

private:
    std::optional<DevFeature> feature_;
};

}  // namespace quendra
