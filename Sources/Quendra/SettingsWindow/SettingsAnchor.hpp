#pragma once
// Marks a row of a settings page as the target of an anchor id: the row carries the id (as the
// property "settingsAnchor", which scrolling finds) and lights up, fading in and out, while the
// highlight names it.
#include "Platform/Foundation/Observers.hpp"

#include <QWidget>
#include <string>

class QVariantAnimation;

namespace quendra {

class SettingsHighlight;

class SettingsAnchor final : public QWidget {
public:
    // Takes over `row`.
    SettingsAnchor(std::string anchorID, SettingsHighlight& highlight, QWidget* row, QWidget* parent = nullptr);
    ~SettingsAnchor() override;

    const std::string& anchorID() const { return anchorID_; }
    bool isLit() const { return lit_; }
    // The fill's opacity now (0 when dark, 0.22 when lit; between while fading).
    double fillOpacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(const std::optional<std::string>& target);

    std::string anchorID_;
    bool lit_ = false;
    double opacity_ = 0;
    QVariantAnimation* fade_;
    foundation::Subscription subscription_;
};

}  // namespace quendra
