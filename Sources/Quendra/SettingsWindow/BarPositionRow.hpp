#pragma once
// The General page's bar position row: "Position" with Bottom, Top and, once the user dragged the
// bar somewhere, Your spot; "Put it back" forgets the dragged spots; the caption under it names
// the screens with a spot. It keeps nothing itself and follows the settings.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QWidget>
#include <vector>

class QPushButton;

namespace quendra {

class Caption;
class SegmentedControl;
class Settings;
enum class BarChoice;

class BarPositionRow final : public QWidget {
public:
    explicit BarPositionRow(Settings& settings, QWidget* parent = nullptr);

    // Bottom or Top stores the position and forgets every spot; Your spot changes nothing.
    void choose(BarChoice choice);
    void clearSpots();
    void refresh();

    SegmentedControl* segments() const { return segments_; }
    QPushButton* putBack() const { return putBack_; }
    Caption* hint() const { return hint_; }

private:
    Settings& settings_;
    std::vector<BarChoice> offered_;
    SegmentedControl* segments_;
    QPushButton* putBack_;
    Caption* hint_;
    RedrawSoon refreshSoon_{this, [this] { refresh(); }};
    std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace quendra
